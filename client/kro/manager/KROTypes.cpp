/*
 * Supplies the default time server text from the platform's network time setting.
 */
#include "KROTypes.h"

#include "Setting.h"

std::string DefaultNtpServer()
{
    return platform::NetworkTimeServer().toStdString();
}
