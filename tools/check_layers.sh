#!/bin/sh
# Checks that every #include in the tree points down the layers or within its own room.
#
#   tools/check_layers.sh [ROOT]
#
# ROOT defaults to the repository this script lies in. Prints one line per refused include,
# "path:line: rule (include)", and exits 0 when the tree is clean, 1 on any violation and 2 on
# a usage error. Skips build/, build-*/, .git, .cache and fuzz/corpus.
#
# The rooms, bottom first; an include may point down or within its own room:
#   engine/                  the C and C++ standard libraries, intrinsics, Ogg Vorbis decoding
#   framework/platform/os|audio|qt|midi/
#                            itself and platform/os, system and POSIX headers; Qt only in qt,
#                            RtAudio and libpulse only in audio, RtMidi only in midi, alsa-lib
#                            only in audio and midi
#   framework/base < media < sound < ui
#                            the engine, the platform, the rooms below; no POSIX, Qt, RtAudio,
#                            RtMidi or libpulse
#   composer/ voice_editor/ noise_designer/, tools/
#                            the engine and the framework; never one another
#   tests/ bench/ fuzz/      anything; nothing else includes them
# A source file outside every room is reported too, so a new folder cannot slip past unchecked.
# Quoted includes resolve beside the including file, then from ROOT, then as any file of the
# tree ending in that path (an include directory); an angle include is a library header unless
# it names a path of the tree.
#
# The work is done by python3 (present wherever the tree builds); this file stays one script so
# CI, CTest and people all call it the same way. The system interpreter comes first: a version
# manager's shim found on PATH costs a second or more per start.
if [ -x /usr/bin/python3 ]; then
    py=/usr/bin/python3
elif command -v python3 >/dev/null 2>&1; then
    py=python3
else
    echo "check_layers: python3 is needed" >&2
    exit 2
fi
exec "$py" - "$0" "$@" <<'PY'
import os
import posixpath
import re
import sys

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.inl', '.in')

# The C++ library and the ISO C headers. <signal.h> is left to the POSIX list on purpose: what
# code wants from it beyond <csignal> is sigaction and friends.
STD_HEADERS = set('''
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
condition_variable coroutine deque exception execution expected filesystem flat_map flat_set
format forward_list fstream functional future generator initializer_list iomanip ios iosfwd
iostream istream iterator latch limits list locale map mdspan memory memory_resource mutex new
numbers numeric optional ostream print queue random ranges ratio regex scoped_allocator semaphore
shared_mutex source_location span spanstream sstream stack stacktrace stdexcept stdfloat
stop_token streambuf string string_view strstream syncstream system_error text_encoding thread
tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version
cassert ccomplex cctype cerrno cfenv cfloat cinttypes ciso646 climits clocale cmath csetjmp
csignal cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar
cwchar cwctype
assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h
setjmp.h stdalign.h stdarg.h stdatomic.h stdbit.h stdbool.h stdckdint.h stddef.h stdint.h
stdio.h stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h
'''.split())

INTRINSIC_HEADERS = {'cpuid.h', 'arm_neon.h', 'arm_acle.h'}
INTRINSIC_RE = re.compile(r'^[a-z0-9]*intrin\.h$')

# What the engine needs to decode Ogg Vorbis; the encoder is for tests only.
VORBIS_HEADERS = {'vorbis/vorbisfile.h', 'vorbis/codec.h', 'ogg/ogg.h', 'ogg/os_types.h'}

POSIX_HEADERS = set('''
aio.h alloca.h byteswap.h cpio.h dirent.h dlfcn.h elf.h endian.h err.h error.h execinfo.h
fcntl.h features.h fmtmsg.h fnmatch.h ftw.h getopt.h glob.h grp.h iconv.h ifaddrs.h langinfo.h
libgen.h link.h malloc.h mntent.h monetary.h mqueue.h ndbm.h netdb.h nl_types.h paths.h poll.h
pthread.h pty.h pwd.h regex.h sched.h search.h semaphore.h shadow.h signal.h spawn.h strings.h
stropts.h syslog.h sysexits.h tar.h termios.h trace.h ucontext.h ulimit.h unistd.h utime.h
utmp.h utmpx.h values.h wait.h wordexp.h xlocale.h
'''.split())
# Other operating-system interfaces count as POSIX too: they belong in the platform alike.
POSIX_HEADERS |= {'libudev.h', 'windows.h'}
POSIX_PREFIXES = ('sys/', 'netinet/', 'netpacket/', 'arpa/', 'linux/', 'alsa/', 'sound/', 'asm/',
                  'asm-generic/', 'bits/', 'gnu/', 'net/', 'X11/', 'xcb/', 'GL/', 'EGL/',
                  'wayland-', 'jack/', 'dbus/', 'systemd/')

QT_RE = re.compile(r'^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9]*/.*)$')

# Top folders whose names in an include mean a path of this tree, not a library.
PROJECT_TOPS = ('engine', 'framework', 'composer', 'voice_editor', 'noise_designer', 'tools',
                'bench', 'fuzz', 'tests')
PROGRAMS = ('composer', 'voice_editor', 'noise_designer')
FRAMEWORK_ORDER = ('base', 'media', 'sound', 'ui')
PLATFORM_ROOMS = ('os', 'audio', 'qt', 'midi')
HARNESSES = ('tests', 'bench', 'fuzz')


def room_of(path):
    """The room a root-relative path lies in, as a tuple, or None outside every room."""
    parts = path.split('/')
    if len(parts) < 2:
        return None
    top = parts[0]
    if top == 'engine':
        return ('engine',)
    if top == 'framework':
        if len(parts) >= 3 and parts[1] in FRAMEWORK_ORDER:
            return ('framework', parts[1])
        if len(parts) >= 4 and parts[1] == 'platform' and parts[2] in PLATFORM_ROOMS:
            return ('platform', parts[2])
        return None
    if top in PROGRAMS:
        return ('program', top)
    if top == 'tools':
        return ('tools',)
    if top in HARNESSES:
        return ('harness', top)
    return None


def header_kind(name):
    """What a library or system header is, by its name."""
    if name in STD_HEADERS:
        return 'std'
    if name in INTRINSIC_HEADERS or INTRINSIC_RE.match(name):
        return 'intrinsics'
    if name in VORBIS_HEADERS:
        return 'vorbis'
    if QT_RE.match(name):
        return 'qt'
    if name == 'RtAudio.h' or name.startswith('rtaudio/'):
        return 'rtaudio'
    if name == 'RtMidi.h' or name.startswith('rtmidi/'):
        return 'rtmidi'
    if name.startswith('pulse/'):
        return 'pulse'
    if name.startswith('alsa/'):
        return 'alsa'
    if name in POSIX_HEADERS or name.startswith(POSIX_PREFIXES):
        return 'posix'
    return 'library'


ONLY_RULES = {
    'qt': (('platform', 'qt'), 'only platform/qt includes Qt'),
    'rtaudio': (('platform', 'audio'), 'only platform/audio includes RtAudio'),
    'pulse': (('platform', 'audio'), 'only platform/audio includes libpulse'),
    'rtmidi': (('platform', 'midi'), 'only platform/midi includes RtMidi'),
    'alsa': ((('platform', 'audio'), ('platform', 'midi')), 'only platform/audio and platform/midi include alsa-lib'),
}

POSIX_RULES = {
    'engine': 'engine includes a POSIX header',
    'framework': 'framework above the platform includes a POSIX header',
    'program': 'program includes a POSIX header',
    'tools': 'tool includes a POSIX header',
}


def check_header(room, kind):
    """The rule a library or system header breaks in `room`, or None."""
    if kind in ONLY_RULES:
        owners, rule = ONLY_RULES[kind]
        if isinstance(owners[0], str):
            owners = (owners,)
        return None if room in owners else rule
    if kind == 'posix':
        return POSIX_RULES.get(room[0])
    if kind == 'library' and room[0] == 'engine':
        return 'engine includes a library other than the standard library and Ogg Vorbis'
    return None


def check_project(room, target):
    """The rule an include of a file in room `target` (None: no room) breaks in `room`."""
    if target is None:
        return 'includes a file that lies in no room'
    if target == ('harness', 'tests'):
        return 'includes tests/ from outside tests, bench and fuzz'
    if target[0] == 'harness':
        return 'includes bench/ or fuzz/ from outside tests, bench and fuzz'
    kind, tkind = room[0], target[0]
    if kind == 'engine':
        if tkind in ('framework', 'platform'):
            return 'engine includes the framework'
        if tkind in ('program', 'tools'):
            return 'engine includes a program or tool'
    elif kind == 'framework':
        if tkind == 'framework' and \
                FRAMEWORK_ORDER.index(target[1]) > FRAMEWORK_ORDER.index(room[1]):
            return 'framework room includes a framework room above it'
        if tkind in ('program', 'tools'):
            return 'framework includes a program or tool'
    elif kind == 'platform':
        if tkind in ('engine', 'framework', 'program', 'tools'):
            return 'platform includes the layer above it'
        if tkind == 'platform' and target[1] not in (room[1], 'os'):
            return 'platform room includes another platform room than os'
    elif kind == 'program':
        if tkind == 'program' and target != room:
            return 'program includes another program'
        if tkind == 'tools':
            return 'program includes tools/'
    elif kind == 'tools':
        if tkind == 'program':
            return 'tool includes a program'
    return None


# Comments and raw strings go (a raw string may hold source text for a test), other string
# literals stay (the quoted include is one); newlines are kept so that line numbers still match.
TOKEN_RE = re.compile(r'R"([^()\\\s"]{0,16})\(.*?\)\1"'
                      r'|//[^\n]*'
                      r'|/\*.*?\*/'
                      r'|"(?:\\.|[^"\\\n])*"'
                      r"|'(?:\\.|[^'\\\n])*'", re.S)


def strip_comments(text):
    def keep_lines(m):
        s = m.group(0)
        if s.startswith('/'):
            return ' ' + '\n' * s.count('\n')
        if s.startswith('R'):
            return '""' + '\n' * s.count('\n')
        return s
    return TOKEN_RE.sub(keep_lines, text)


DIRECTIVE_RE = re.compile(r'^\s*#\s*([A-Za-z_]+)\s*(.*)$')
INCLUDE_RE = re.compile(r'^(?:include|include_next)$')
INCLUDE_ARG_RE = re.compile(r'^([<"])([^>"\n]*)[>"]')


def includes_of(text):
    """(line, '<' or '"', name) for each include outside comments and #if 0 blocks."""
    out = []
    skip = 0  # depth inside a block switched off by "#if 0"
    for number, line in enumerate(strip_comments(text).split('\n'), 1):
        m = DIRECTIVE_RE.match(line)
        if not m:
            continue
        word, rest = m.group(1), m.group(2).strip()
        if skip:
            if word in ('if', 'ifdef', 'ifndef'):
                skip += 1
            elif word == 'endif':
                skip -= 1
            elif skip == 1 and word in ('else', 'elif', 'elifdef', 'elifndef'):
                skip = 0
            continue
        if word == 'if' and re.fullmatch(r'\(*\s*0\s*\)*', rest):
            skip = 1
        elif INCLUDE_RE.match(word):
            a = INCLUDE_ARG_RE.match(rest)
            if a:  # a macro include names nothing we can check
                out.append((number, a.group(1), a.group(2).strip()))
    return out


def list_sources(root):
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root).replace(os.sep, '/')
        rel = '' if rel == '.' else rel
        keep = []
        for d in dirnames:
            sub = rel + '/' + d if rel else d
            if d in ('.git', '.cache') or sub == 'fuzz/corpus' or \
                    (not rel and (d == 'build' or d.startswith('build-'))):
                continue
            keep.append(d)
        dirnames[:] = sorted(keep)
        for f in sorted(filenames):
            if f.endswith(SOURCE_SUFFIXES):
                found.append(rel + '/' + f if rel else f)
    return found


class Tree:
    def __init__(self, root, sources):
        self.root = root
        self.by_name = {}
        for p in sources:
            base = p.rsplit('/', 1)[-1]
            self.by_name.setdefault(base, []).append(p)
            if base.endswith('.in'):
                self.by_name.setdefault(base[:-3], []).append(p)
        self.exists_cache = {}

    def exists(self, rel):
        if rel not in self.exists_cache:
            self.exists_cache[rel] = os.path.isfile(os.path.join(self.root, rel))
        return self.exists_cache[rel]

    def find(self, rel):
        """rel, or its .in template, when either is a file of the tree."""
        if rel == '..' or rel.startswith('../') or rel.startswith('/'):
            return None
        for cand in (rel, rel + '.in'):
            if self.exists(cand):
                return cand
        return None

    def resolve(self, includer, bracket, name):
        """Candidate tree paths the include may mean; [] when it names a library header."""
        norm = posixpath.normpath(name) if name else name
        if bracket == '"':
            here = posixpath.dirname(includer)
            hit = self.find(posixpath.normpath(posixpath.join(here, name)))
            if hit:
                return [hit]
        hit = self.find(norm)
        if hit:
            return [hit]
        if norm.split('/', 1)[0] in PROJECT_TOPS and '/' in norm:
            return [norm]  # a project path not in the tree (generated, or a typo)
        if bracket == '"':
            # Found through an include directory: any file of the tree ending in this path.
            suffix = '/' + norm
            base = norm.rsplit('/', 1)[-1]
            return [p for p in self.by_name.get(base, [])
                    if ('/' + p).endswith(suffix) or ('/' + p).endswith(suffix + '.in')]
        return []


def check_file(tree, path, room):
    if room[0] == 'harness':
        return []  # tests, benchmarks and fuzz harnesses may include anything
    try:
        with open(os.path.join(tree.root, path), 'rb') as f:
            text = f.read().decode('latin-1')
    except OSError as e:
        return [(1, 'cannot be read (%s)' % e.strerror)]
    found = []
    for number, bracket, name in includes_of(text):
        shown = '<%s>' % name if bracket == '<' else '"%s"' % name
        candidates = tree.resolve(path, bracket, name)
        if candidates:
            rooms = [room_of(c) for c in candidates]
            if room in rooms:
                continue  # the header of its own room wins over a namesake elsewhere
            rules = [check_project(room, r) for r in rooms]
            rule = next((r for r in rules if r), None)
        else:
            rule = check_header(room, header_kind(name))
        if rule:
            found.append((number, '%s (%s)' % (rule, shown)))
    return found


def main(argv):
    script, args = argv[1], argv[2:]  # python3 reads the program from stdin: argv[0] is "-"
    usage = 'usage: %s [ROOT]' % script
    if args and args[0] in ('-h', '--help'):
        print(usage)
        return 0
    if len(args) > 1 or (args and args[0].startswith('-')):
        print(usage, file=sys.stderr)
        return 2
    if args:
        root = args[0]
    else:
        root = os.path.join(os.path.dirname(os.path.abspath(script)), '..')
    if not os.path.isdir(root):
        print('check_layers: %s is not a folder' % root, file=sys.stderr)
        print(usage, file=sys.stderr)
        return 2
    root = os.path.realpath(root)

    sources = list_sources(root)
    tree = Tree(root, sources)
    count = 0
    for path in sources:
        room = room_of(path)
        if room is None:
            violations = [(1, 'file lies in no room')]
        else:
            violations = check_file(tree, path, room)
        for number, rule in violations:
            print('%s:%d: %s' % (path, number, rule))
            count += 1
    sys.stdout.flush()
    if count:
        print('check_layers: %d violation(s) in %d source files' % (count, len(sources)),
              file=sys.stderr)
        return 1
    return 0


sys.exit(main(sys.argv))
PY
