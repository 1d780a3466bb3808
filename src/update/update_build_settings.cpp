// The values this build was configured with (CMake cache: TOVALUX_UPDATE_SERVER,
// TOVALUX_UPDATE_PORT, TOVALUX_UPDATE_PUBLIC_KEY,
// CMAKE_INSTALL_PREFIX). Kept in one file so that changing them rebuilds
// only this one.
#include "update/update_run.h"

#ifndef TOVALUX_UPDATE_SERVER
#define TOVALUX_UPDATE_SERVER ""
#endif
#ifndef TOVALUX_UPDATE_PORT
#define TOVALUX_UPDATE_PORT 0
#endif
#ifndef TOVALUX_UPDATE_PUBLIC_KEY
#define TOVALUX_UPDATE_PUBLIC_KEY ""
#endif
#ifndef TOVALUX_INSTALL_PREFIX
#define TOVALUX_INSTALL_PREFIX "/usr/local"
#endif

std::string UpdateServerAddress() { return TOVALUX_UPDATE_SERVER; }
int UpdateServerPort() { return TOVALUX_UPDATE_PORT; }
UpdatePublicKey UpdateSigningKey() {
    UpdatePublicKey key{};
    if (!ParseHex(TOVALUX_UPDATE_PUBLIC_KEY, key)) key.fill(0);
    return key;
}
std::string UpdateInstallPrefix() { return TOVALUX_INSTALL_PREFIX; }
