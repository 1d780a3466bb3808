// The few places where Winsock and BSD sockets differ, behind one small set of calls, so the TCP
// client reads the same on both.
#pragma once

#include <cstddef>
#include <string>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketHandle = SOCKET;
inline constexpr SocketHandle kNoSocket = INVALID_SOCKET;
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
#endif

// Starts and stops the socket library (Winsock 2.2); nothing to do elsewhere. true when started.
bool SocketLibraryStart();
void SocketLibraryStop();

// The error of the last failed socket call on this thread, and its text from the system.
int LastSocketError();
std::string SocketErrorText(int error);

// A send or receive that would have to wait; a connect still under way.
bool IsWouldBlock(int error);
bool IsConnectPending(int error);
bool IsInterrupted(int error);

// A new IPv4 TCP socket, or kNoSocket.
SocketHandle MakeTcpSocket();
void CloseSocket(SocketHandle s);
// Shuts both directions down (a thread waiting on the socket wakes up); the socket stays open.
void ShutdownSocket(SocketHandle s);
// Shuts both directions down, then closes.
void ShutdownAndClose(SocketHandle s);
bool SetNonBlocking(SocketHandle s);
bool SetBufferSizes(SocketHandle s, int sendBytes, int receiveBytes, int* failedOption);

// One send or receive call; never raises SIGPIPE. The byte count, or -1 (see LastSocketError).
long SendSome(SocketHandle s, const void* data, std::size_t size);
long ReceiveSome(SocketHandle s, void* data, std::size_t size);

// Waits up to `ms` for the socket to be readable (or writable): 1 ready, 0 time out, -1 error.
// poll() where there is one, so a large descriptor number never overruns an fd_set.
int WaitReadable(SocketHandle s, int ms);
int WaitWritable(SocketHandle s, int ms);

// The pending error of a connect that finished (SO_ERROR); 0 when it succeeded.
int PendingSocketError(SocketHandle s);

// The text of a failed wait, by the names the Winsock errors carry.
const char* SelectErrorText(int error);
