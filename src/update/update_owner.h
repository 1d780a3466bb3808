// The window that owns an update client, seen from the core: it receives the client's notices
// and lets the waiting thread keep the window responsive. Tests implement it without a window.
#pragma once

#include <cstdint>

// Notice numbers and their first value, as the program's window messages carry them.
inline constexpr unsigned kSocketErrorNotice = 1546;     // wParam: connection number, lParam: error code
inline constexpr unsigned kUpdateErrorNotice = 1552;     // wParam: kUpdateErrorCode, lParam: error code
inline constexpr unsigned kUpdateProgressNotice = 1553;  // wParam: kUpdateFileNotice or kUpdatePercentNotice
inline constexpr uint32_t kUpdateFileNotice = 32799;     // lParam 11: a file starts arriving; 0: the worker ended
inline constexpr uint32_t kUpdatePercentNotice = 32806;  // lParam: percent of the needed bytes received
inline constexpr uint32_t kUpdateErrorCode = 32805;

// Error codes of kUpdateErrorNotice besides -(server error number).
inline constexpr int32_t kUpdateErrCreateTemp = 61535;  // the temporary file cannot be created
inline constexpr int32_t kUpdateErrWriteTemp = 61534;   // writing it fails (or the server sends more than listed)
inline constexpr int32_t kUpdateErrInstall = 61533;     // a received file cannot be installed

class IUpdateOwner {
public:
    virtual ~IUpdateOwner() = default;
    // A notice from the client. Called on the client's own threads (receive, send or update
    // worker): the program posts it to its window's thread and returns at once.
    virtual void PostNotice(unsigned message, uint32_t wParam, int32_t lParam) = 0;
    // Called on the waiting thread between polls of a wait (the program handles pending events
    // here so its window stays responsive).
    virtual void DispatchPending() {}
};
