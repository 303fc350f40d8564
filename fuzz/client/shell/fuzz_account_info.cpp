// "account_info.json" as the sign-in dialog reads it: any file gives a record,
// and one that cannot be opened gives nothing at all.
#include "SettingsFuzzFolder.h"

#include <cstdint>
#include <cstdlib>

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpSettingsFuzzFolder();
    g_path = SettingsFilePath("account_info.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PutSettingsFile(g_path, data, size);
    const AccountInfo account = LoadAccountInfo();
    if (!account.ok && (account.is_remember || !account.account.isEmpty() || !account.password.isEmpty()))
        std::abort();
    return 0;
}
