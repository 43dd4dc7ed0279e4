// A step taken as another local user: a forked child gives up root for the given ids, runs the
// step and ends with its answer, so that the rights given up stay in the child. Only root can
// take another user's ids; tests skip elsewhere.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace rztest {

// The ordinary users the tests play: uid and gid 1000, and a second one of its own.
constexpr uid_t k_plain_uid = 1000;
constexpr gid_t k_plain_gid = 1000;
constexpr uid_t k_stranger_uid = 1002;
// A group the first user may be a member of, and the second user's group.
constexpr gid_t k_shared_gid = 1001;
constexpr gid_t k_stranger_gid = 1002;

struct UserIds {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // the supplementary groups
};

// Answers the step's answer (0 to 127), or -1 when the child could not take the ids, -2 when
// it did not end through exit. The step runs with nothing but its own answer to give back:
// gtest's checks in it are not seen.
inline int as_user(const UserIds& ids, const std::function<int()>& step) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgroups(ids.groups.size(), ids.groups.empty() ? nullptr : ids.groups.data()) != 0) _exit(200);
        if (setresgid(ids.gid, ids.gid, ids.gid) != 0) _exit(201);
        if (setresuid(ids.uid, ids.uid, ids.uid) != 0) _exit(202);
        const int answer = step();
        _exit(answer < 0 || answer > 127 ? 127 : answer);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
    const int code = WEXITSTATUS(status);
    return code >= 200 ? -1 : code;
}

} // namespace rztest
