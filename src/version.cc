// The version record, which both families share.

#include "lumiset/lumiset.h"

namespace {

constexpr VersionInfo kVersion = {
    .major = 1,
    .minor = 2,
    .codebase = 12523,
    .build = 162,
    .version = "Quenor_Lumiset_1.2.125231002.162_#20916-3-B28723",
    .build_date = "08/08/2019",
    .notice = "Lumiset: depth and shallow depth of field from two cameras",
};

}  // namespace

// Points to the constant itself, which lasts as long as the program and is not to be freed.
const VersionInfo* QNR_TASO_GetVersion_T(void) { return &kVersion; }

// Gives the same address as the other getter.
const VersionInfo* QNR_TAMO_GetVersion_T(void) { return &kVersion; }
