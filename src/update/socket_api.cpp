/*
 * Puts Winsock and POSIX sockets behind one set of free functions, chosen at compile time with
 * _WIN32. The error helpers read the thread's last socket error (WSAGetLastError or errno) and
 * sort it into would-block, connect-pending and interrupted. Both waits go through WaitFor, which
 * uses select on Windows and poll elsewhere and reduces the result to 1, 0 or -1. Buffer sizes,
 * pending connect errors and wait-error text are shared code, built on calls that both libraries
 * offer.
 */
#include "update/socket_api.h"

#include <cstring>

#if defined(_WIN32)
#pragma comment(lib, "ws2_32.lib")
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

// Asks for Winsock 2.2; WSAStartup returns 0 on success.
bool SocketLibraryStart() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void SocketLibraryStop() { WSACleanup(); }

int LastSocketError() { return WSAGetLastError(); }

// Asks the system for the message text. The n characters it returns are kept and trailing CR and
// LF stripped, so a failed lookup (n is 0) gives an empty string.
std::string SocketErrorText(int error) {
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(error), 0, text, sizeof text - 1, nullptr);
    std::string out(text, n);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool IsWouldBlock(int error) { return error == WSAEWOULDBLOCK; }
// All three codes mean that a non-blocking connect has not finished yet.
bool IsConnectPending(int error) { return error == WSAEWOULDBLOCK || error == WSAEALREADY || error == WSAEINPROGRESS; }
bool IsInterrupted(int error) { return error == WSAEINTR; }

SocketHandle MakeTcpSocket() { return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }
void CloseSocket(SocketHandle s) {
    if (s != kNoSocket) closesocket(s);
}
void ShutdownSocket(SocketHandle s) {
    if (s != kNoSocket) shutdown(s, SD_BOTH);
}
void ShutdownAndClose(SocketHandle s) {
    if (s == kNoSocket) return;
    shutdown(s, SD_BOTH);
    closesocket(s);
}

bool SetNonBlocking(SocketHandle s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

// Winsock takes an int length, so the size is narrowed here.
long SendSome(SocketHandle s, const void* data, std::size_t size) {
    return send(s, static_cast<const char*>(data), static_cast<int>(size), 0);
}
long ReceiveSome(SocketHandle s, void* data, std::size_t size) {
    return recv(s, static_cast<char*>(data), static_cast<int>(size), 0);
}

namespace {
// Winsock ignores select's first argument. The socket is also placed in the except set, so an
// error or failed connect reported there also counts as ready (1).
int WaitFor(SocketHandle s, int ms, bool write) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    fd_set fail;
    FD_ZERO(&fail);
    FD_SET(s, &fail);
    // The milliseconds are split into seconds and microseconds, so 1500 ms becomes {1, 500000}.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int r = select(0, write ? nullptr : &set, write ? &set : nullptr, &fail, &tv);
    if (r < 0) return -1;
    return r > 0 ? 1 : 0;
}
}  // namespace

#else

bool SocketLibraryStart() { return true; }
void SocketLibraryStop() {}

int LastSocketError() { return errno; }

std::string SocketErrorText(int error) { return std::strerror(error); }

bool IsWouldBlock(int error) { return error == EWOULDBLOCK || error == EAGAIN; }
bool IsConnectPending(int error) { return error == EINPROGRESS || error == EALREADY || error == EWOULDBLOCK; }
bool IsInterrupted(int error) { return error == EINTR; }

// SOCK_CLOEXEC keeps the descriptor from being inherited by programs started through exec.
SocketHandle MakeTcpSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }
void CloseSocket(SocketHandle s) {
    if (s != kNoSocket) close(s);
}
void ShutdownSocket(SocketHandle s) {
    if (s != kNoSocket) shutdown(s, SHUT_RDWR);
}
void ShutdownAndClose(SocketHandle s) {
    if (s == kNoSocket) return;
    shutdown(s, SHUT_RDWR);
    close(s);
}

bool SetNonBlocking(SocketHandle s) {
    const int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

// With MSG_NOSIGNAL, a send to a closed peer fails with EPIPE rather than raising SIGPIPE.
long SendSome(SocketHandle s, const void* data, std::size_t size) { return send(s, data, size, MSG_NOSIGNAL); }
long ReceiveSome(SocketHandle s, void* data, std::size_t size) { return recv(s, data, size, 0); }

namespace {
int WaitFor(SocketHandle s, int ms, bool write) {
    // A single pollfd, so no fd_set size limit applies to the descriptor number.
    pollfd p{s, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    const int r = poll(&p, 1, ms);
    if (r < 0) return -1;
    return r > 0 ? 1 : 0;
}
}  // namespace

#endif

// Stops at the first option that fails and reports which one through failedOption, when it is
// given; the receive size is never set if the send size fails.
bool SetBufferSizes(SocketHandle s, int sendBytes, int receiveBytes, int* failedOption) {
    if (setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBytes), sizeof sendBytes) != 0) {
        if (failedOption) *failedOption = SO_SNDBUF;
        return false;
    }
    if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBytes), sizeof receiveBytes) != 0) {
        if (failedOption) *failedOption = SO_RCVBUF;
        return false;
    }
    return true;
}

int WaitReadable(SocketHandle s, int ms) { return WaitFor(s, ms, false); }
int WaitWritable(SocketHandle s, int ms) { return WaitFor(s, ms, true); }

int PendingSocketError(SocketHandle s) {
    int error = 0;
#if defined(_WIN32)
    int len = sizeof error;
#else
    socklen_t len = sizeof error;
#endif
    // If getsockopt itself fails, that call's own error is returned in place of the pending one.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0) return LastSocketError();
    return error;
}

const char* SelectErrorText(int error) {
#if defined(_WIN32)
    switch (error) {
        case WSAEINTR: return "Socket Selection Error:WSAEINTR";
        case WSAEFAULT: return "Socket Selection Error:WSAEFAULT";
        case WSAEINVAL: return "Socket Selection Error:WSAEINVAL";
        case WSAEINPROGRESS: return "Socket Selection Error:WSAEINPROGRESS";
        case WSAENOTSOCK: return "Socket Selection Error:WSAENOTSOCK";
        case WSAENETDOWN: return "Socket Selection Error:WSAENETDOWN";
        case WSANOTINITIALISED: return "Socket Selection Error:WSANOTINITIALISED";
        default: return "Socket Selection Error:ETCE";
    }
#else
    // The POSIX errors are given the Winsock names so the logs read the same on both; EBADF and
    // ENOTSOCK share one text.
    switch (error) {
        case EINTR: return "Socket Selection Error:WSAEINTR";
        case EFAULT: return "Socket Selection Error:WSAEFAULT";
        case EINVAL: return "Socket Selection Error:WSAEINVAL";
        case EBADF:
        case ENOTSOCK: return "Socket Selection Error:WSAENOTSOCK";
        case ENETDOWN: return "Socket Selection Error:WSAENETDOWN";
        default: return "Socket Selection Error:ETCE";
    }
#endif
}
