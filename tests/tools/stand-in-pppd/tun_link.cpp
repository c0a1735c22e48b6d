/*
 * Creates a TUN interface, gives it its two addresses and then plays the far end of the link by
 * sending packets back. open has to succeed before serveUntilSignal has any packets to answer,
 * since both work on the descriptor in fd_. The serving loop waits in one poll for a signal, a
 * packet or the deadline, and handles one event per turn.
 */
#include "tun_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace standInPppd {

namespace {

bool setAddress(int socketFd, const char* name, unsigned long request, const std::string& text) {
    ifreq ifr{};
    // The struct starts zeroed and the last byte is never written, so the name stays terminated; a
    // longer name is cut.
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1) return false;
    // The own address, the peer address and the netmask share one union in ifreq, so this one
    // field serves all three requests.
    std::memcpy(&ifr.ifr_addr, &address, sizeof address);
    return ioctl(socketFd, request, &ifr) == 0;
}

bool bringUp(const std::string& name, const std::string& address, const std::string& peer) {
    // The socket only carries the ioctl calls; no data goes through it.
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    // The own address comes first, since the kernel refuses a peer address or netmask on an
    // interface without one. The flags are read so that the new ones are added to those already
    // set.
    bool ok = setAddress(s, name.c_str(), SIOCSIFADDR, address) &&
              setAddress(s, name.c_str(), SIOCSIFDSTADDR, peer) &&
              setAddress(s, name.c_str(), SIOCSIFNETMASK, "255.255.255.255") &&
              ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING | IFF_POINTOPOINT;
        ok = ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    }
    close(s);
    return ok;
}

long long nowMs() {
    timespec now{};
    // The monotonic clock doesn't jump when the system time is set, so a deadline keeps its
    // length.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void answerPacket(int fd, bool blackHole) {
    unsigned char packet[65536];
    const ssize_t got = read(fd, packet, sizeof packet);
    // The packet is read even for a black hole: left in the queue, it would wake poll again at
    // once. 20 bytes is the shortest IPv4 header, and the upper half of its first byte is the
    // version. A failed read returns -1 and ends here as well.
    if (blackHole || got < 20 || (packet[0] >> 4) != 4) return;
    // Swapping source and destination keeps the IP and UDP/TCP checksums valid.
    for (int i = 0; i < 4; ++i) std::swap(packet[12 + i], packet[16 + i]);
    (void)!write(fd, packet, static_cast<std::size_t>(got));
}

}  // namespace

int TunLink::serveUntilSignal(int signalFd, int ms, bool blackHole) {
    const long long end = ms < 0 ? -1 : nowMs() + ms;
    for (;;) {
        const long long left = end < 0 ? -1 : end - nowMs();
        // Tested before poll, so a time of 0 returns without looking at signals or packets.
        if (end >= 0 && left <= 0) return 0;
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {fd_, POLLIN, 0}};
        // When a signal handler interrupts poll, revents still holds zeros, so the loop just works
        // out the time left again.
        if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) return 0;
        // Looked at before the packets, so steady traffic can't hold back a signal.
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            const bool read = ::read(signalFd, &info, sizeof info) == sizeof info;
            // A signal that can't be read in full is taken as SIGTERM, so the caller still gets a
            // signal number rather than the 0 of a deadline.
            return read ? static_cast<int>(info.ssi_signo) : SIGTERM;
        }
        if (fds[1].revents & POLLIN) answerPacket(fd_, blackHole);
    }
}

TunLink::~TunLink() {
    // This also closes the descriptor that a failed open leaves in fd_.
    if (fd_ >= 0) close(fd_);
}

bool TunLink::open(const std::string& name, const std::string& address, const std::string& peer,
                   std::string* error) {
    fd_ = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        *error = std::string("/dev/net/tun: ") + std::strerror(errno);
        return false;
    }
    ifreq ifr{};
    // IFF_NO_PI leaves out the four bytes the kernel would put before each packet, so packet[0] in
    // answerPacket is the first byte of the IP header.
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd_, TUNSETIFF, &ifr) != 0) {
        *error = "TUNSETIFF " + name + ": " + std::strerror(errno);
        return false;
    }
    if (!bringUp(name, address, peer)) {
        *error = "cannot configure " + name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace standInPppd
