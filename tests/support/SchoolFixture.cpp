#include "SchoolFixture.h"

namespace testsupport {

bool SchoolFixture::Start()
{
    if (!dataHome_.isValid())
        return false;
    qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
    if (!school_.start(0))
        return false;
    qputenv("CLASSVUE_WEB_BASE_URL", school_.baseUrl().toUtf8());
    qputenv("CLASSVUE_SITE_BASE_URL", school_.baseUrl().toUtf8());
    return true;
}

}  // namespace testsupport
