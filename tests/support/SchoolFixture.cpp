#include "SchoolFixture.h"

namespace testsupport {

bool SchoolFixture::Start()
{
    if (!dataHome_.isValid())
        return false;
    qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
    if (!school_.Start(0))
        return false;
    qputenv("CLASSVUE_WEB_BASE_URL", school_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_SITE_BASE_URL", school_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", school_.ClassroomAddress().toUtf8());
    qputenv("CLASSVUE_BOARD_PAGE_HOST", school_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_RECORD_HOST", school_.Record().Host().toUtf8());
    qputenv("CLASSVUE_CA_FILE", school_.Record().CaFile().toUtf8());
    qputenv("CLASSVUE_NTP_SERVER", school_.Ntp().Server().toUtf8());
    return true;
}

}  // namespace testsupport
