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
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", school_.classroomAddress().toUtf8());
    qputenv("CLASSVUE_BOARD_PAGE_HOST", school_.baseUrl().toUtf8());
    qputenv("CLASSVUE_RECORD_HOST", school_.record().host().toUtf8());
    qputenv("CLASSVUE_CA_FILE", school_.record().caFile().toUtf8());
    qputenv("CLASSVUE_NTP_SERVER", school_.ntp().server().toUtf8());
    return true;
}

}  // namespace testsupport
