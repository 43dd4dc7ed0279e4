// Memory and text helpers: zero-filled blocks, owned copies, conversions between the system
// code page (CP932, fixed for the process), UTF-8 and UTF-16, and byte walkers for Shift-JIS
// and UTF-8 texts.
//
// Blocks handed out here come from malloc and are released with free (or qoMem_free).
// Converters never fail on bad input: undecodable CP932 becomes U+30FB, bad UTF-8 and lone
// surrogates become U+FFFD, and a character CP932 cannot hold becomes '?'. They fail only on a
// null input or when memory runs out. The walkers are strict: they fail on what they cannot
// decode and never read past the terminator or a given length.
#pragma once

#include <cstdint>

// ---- memory -------------------------------------------------------------------------------

// Size 0 records "** qoMEM-z **"; a failed allocation (or a negative size) records
// "** qoMEM **". *out is null on failure.
bool qoMem_zero_alloc(char** out, int size);
template <typename T> bool qoMem_zero_alloc(T** out, int size) {
    char* p = nullptr;
    bool ok = qoMem_zero_alloc(&p, size);
    if (out) *out = reinterpret_cast<T*>(p);
    return ok;
}

// False when the pointer or the block it points to is null; else frees and nulls it.
bool qoMem_free(void** p);
template <typename T> bool qoMem_free(T** p) {
    if (!p || !*p) return false;
    void* v = const_cast<void*>(static_cast<const void*>(*p));
    bool ok = qoMem_free(&v);
    *p = nullptr;
    return ok;
}

bool qoMem_zero(void* block, int bytes);

// Frees the text a holder points to and nulls it; false when there is none.
bool qoBuf_free(char** holder);
void qoStr_free(char** holder);

// ---- owned copies -------------------------------------------------------------------------

// A null text records "** qoSTR-z **" and fails; an empty text leaves *holder null and
// succeeds. The holder is expected to be empty: nothing it held is freed.
bool qoStr_dup(char** holder, const char* text);
// A null text fails; allocation failure records "strt-alc".
bool qoWide_dup(char16_t** out, const char16_t* text);
inline bool qoWide_dup_w(char16_t** out, char16_t* text) {
    return qoWide_dup(out, text);
}
// Copies with the terminator; the caller's buffer must hold it. False on null arguments.
bool qoWide_copy(char16_t* dst, const char16_t* src);
int qoWide_get_length(const char16_t* text); // units before the terminator, 0 for null
int qoWide_get_byte_size(const char16_t* text);
bool qoStr_differs(const char* a, const char* b);
bool qoWide_differs(const char16_t* a, const char16_t* b);
// Equal but for the case of A-Z (file extensions); false when either is null.
bool qoWide_same_ascii_nocase(const char16_t* a, const char16_t* b);

// Copies the bytes of src before its first '.' into dst, a buffer of dst_size bytes. True
// when that part is not empty and fits with its terminator; otherwise dst holds an empty text
// (when it has room for one) and the answer is false.
bool qoStr_copy_until_dot(char* dst, const char* src, int dst_size);

// ---- numbers and ASCII ----------------------------------------------------------------------

// Reads the longest number at the start of a typed text, after white space, as the system's
// own text-to-number reading does: [sign] digits [. digits] [e [sign] digits], at least one
// digit before the exponent, in the "C" rules whatever the process's locale. "nan", "inf" and
// hexadecimal are not numbers ("0x10" reads as 0). Beyond the double range the value is
// +-HUGE_VAL, below it 0. False, with 0, when the text does not start with a number (the
// first 255 characters of a longer number are read).
bool qoWide_read_double(const char16_t* text, double* value);
// Widens an ASCII text (a formatted number, a version) into out, a buffer of size units: each
// byte becomes the unit of its own code. Cut to fit and terminated when size > 0; a null text
// gives an empty one. Answers the units written before the terminator.
int qoWide_from_ascii(char16_t* out, int size, const char* text);

// ---- code-page conversions ----------------------------------------------------------------
// *out is set null (and *length 0) before work; the result is a new zeroed block owned by the
// caller; length counts units or bytes without the terminator.

bool qoText_acp_to_wide(const char* text, char16_t** out, int* length);
bool qoText_utf8_to_wide(const char* text, char16_t** out);
bool qoText_wide_to_utf8(const char16_t* text, char** out, int* length);
bool qoText_wide_to_acp(const char16_t* text, char** out, int* length);
bool qoText_acp_to_utf8(const char* text, char** out, int* length);
bool qoText_utf8_to_acp(const char* text, char** out, int* length);

// The same conversions over a given number of bytes or units (no terminator needed; a zero
// inside ends the text). Used where a text comes with its length, as in a file.
bool qoText_acp_to_wide_n(const char* text, int bytes, char16_t** out, int* length);
bool qoText_utf8_to_wide_n(const char* text, int bytes, char16_t** out, int* length);
bool qoText_wide_to_utf8_n(const char16_t* text, int units, char** out, int* length);
bool qoText_wide_to_acp_n(const char16_t* text, int units, char** out, int* length);

// The non-zero bytes of code, most significant first, read as UTF-8; *out receives the first
// UTF-16 unit. Code 0 or a null output fails.
bool qoText_utf8_code_to_wide(int code, char16_t* out);

// ---- text holder --------------------------------------------------------------------------

// A text passed between UTF-16 controls and narrow (CP932) names.
class qoTextHolder {
  public:
    qoTextHolder() = default;
    ~qoTextHolder() { release(); }
    qoTextHolder(const qoTextHolder&) = delete;
    qoTextHolder& operator=(const qoTextHolder&) = delete;

    void release();
    // The owned texts are replaced only after the new one is made, so the holder's own texts
    // may be passed in.
    bool set_acp(const char* text);
    bool set_utf8(const char* text);
    // Makes the narrow copy of a wide text; the view becomes empty.
    bool set_wide(const char16_t* text);
    const char16_t* get_wide() const { return view_; }
    const char* get_narrow() const { return narrow_; }

  private:
    const char16_t* view_ = nullptr;
    char16_t* wide_ = nullptr;
    char* narrow_ = nullptr;
};

// ---- Shift-JIS walkers --------------------------------------------------------------------
// A lead byte directly before the terminator counts as a one-byte character.

bool qoSjis_is_lead(uint8_t byte);
bool qoSjis_get_code(int* code, const char* text, int* length);
bool qoSjis_get_code_length(int code, int* bytes);
bool qoSjis_put_code(char* dst, int code);
bool qoSjis_get_byte_length(const char* text, int* bytes);
bool qoSjis_dup(char** out, const char* text);
// Copies at most dst_size - 1 bytes, never a lead byte without its trail, and terminates.
// Size 0 writes nothing; size 1 gives an empty text.
int qoSjis_copy_bounded(char* dst, const char* src, int dst_size);
void qoSjis_cut_line_breaks(char* text);
// The bytes before the first zero, separator, CR or LF within src_length bytes; 0 when that
// byte is not found after at least one byte. copy_token also gives 0 (and an empty dst) when
// the token and its terminator do not fit in dst_size bytes.
int qoSjis_dup_token(char** out, const char* src, int src_length, char separator);
int qoSjis_copy_token(char* dst, int dst_size, const char* src, int src_length, char separator);

// ---- UTF-8 walkers ------------------------------------------------------------------------

// One well-formed UTF-8 sequence: its length and the inclusive range of each byte.
struct qoUtf8Sequence {
    int length;
    uint8_t lo[4];
    uint8_t hi[4];
};
extern const qoUtf8Sequence qoUtf8SequenceTable[13];

bool qoUtf8_get_code(int* code, const char* text, int* length);
bool qoUtf8_get_byte_length(const char* text, int* bytes);
bool qoUtf8_count_chars(const char* text, int* count, int max_bytes);
bool qoUtf8_get_code_length(int code, int* bytes);
bool qoUtf8_put_code(char* dst, int code);
bool qoUtf8_dup(char** out, const char* text);
bool qoUtf8_compare(const char* a, const char* b, int* result);

// ---- character search ---------------------------------------------------------------------

// 1 UTF-8, 2 Shift-JIS, 3 UTF-16; 4 is stored as 3. 0 (the start) makes every search fail.
void qoText_set_mode(int mode);
int qoText_get_mode();
// The start of the last character of the text whose code equals code, or null.
const void* qoText_find_last_char(const void* text, int code);
