#!/usr/bin/env python3
"""Counts run-together names used as identifiers in the code.

A name counts when it is written all in lower case without a word break (no capital, no
underscore), is at least six characters long, and is not an English word (the system word
list, with plural, past and -ing forms). Identifiers are read from src, tests, bench and tools,
outside string literals, comments and preprocessor lines. With --from FILE only the names that
FILE writes in backticks are looked at. Prints the total, then each name with its count.
"""
import argparse
import collections
import re
import subprocess

WORDS_FILE = "/usr/share/dict/words"
# Names that are the language's, the C library's, Qt's or a library's own spelling.
FOREIGN = set(
    """nullptr nullopt qsizetype quint8 quint16 quint32 quint64 qint32 qint64 qintptr qulonglong
    uint8 uint16 uint32 uint64 int8 int16 int32 int64 constexpr noexcept namespace typename
    decltype alignas noreturn sizeof chrono httplib printf fprintf snprintf asprintf stderr stdout
    memcpy strerror strncpy fflush fclose getchar getenv getpid getppid getuid geteuid gethostname
    utsname recvfrom recvmsg sendto setsockopt getsockname sockaddr addrinfo getaddrinfo
    freeaddrinfo msghdr cmsghdr pollfd revents timespec sigaction sigaddset sigemptyset sigdelset
    sigprocmask sigwait sigwaitinfo sigtimedwait signalfd syscall waitpid fchmod mkstemp mkostemp
    grantpt unlockpt ptsname umount2 setrlimit rlimit fnmatch nearbyint isspace isxdigit usleep
    msleep qputenv qgetenv qunsetenv qstrlen latin1 mkpath emplace subspan substr rbegin ostream
    ofstream ifstream istringstream ostringstream getline filesystem filename nlmsgerr gboolean
    opencc iputils keysym viewport joinable unlink extern resize struct unsigned operator explicit
    private protected virtual override template typedef static_assert""".split())


def english(words, name):
    if name in words:
        return True
    for suffix, stems in (("s", ("",)), ("es", ("",)), ("ed", ("", "e")), ("ing", ("", "e"))):
        if name.endswith(suffix) and any(name[: -len(suffix)] + s in words for s in stems):
            return True
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--from", dest="source", help="count only names this file writes in backticks")
    parser.add_argument("--most", type=int, default=40)
    args = parser.parse_args()
    with open(WORDS_FILE, encoding="utf-8", errors="ignore") as f:
        words = {w.strip().lower() for w in f}
    only = None
    if args.source:
        with open(args.source, encoding="utf-8") as f:
            only = set(re.findall(r"\b[a-z][a-z0-9]*\b", " ".join(re.findall(r"`([^`\n]+)`", f.read()))))
    files = subprocess.check_output(["git", "ls-files", "src", "tests", "bench", "tools"], text=True).split()
    token = re.compile(
        r'R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/'
        r"|^[ \t]*#[^\n]*|\d[0-9A-Za-z_']*|[A-Za-z_][A-Za-z0-9_]*",
        re.S | re.M,
    )
    counts = collections.Counter()
    for path in files:
        if not path.endswith((".cpp", ".h")):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in token.finditer(text):
            name = match.group(0)
            if not re.fullmatch(r"[a-z][a-z0-9]{5,}", name):
                continue
            if name in FOREIGN or english(words, name) or (only is not None and name not in only):
                continue
            counts[name] += 1
    print(sum(counts.values()))
    for name, count in counts.most_common(args.most):
        print(f"{count:6} {name}")


if __name__ == "__main__":
    main()
