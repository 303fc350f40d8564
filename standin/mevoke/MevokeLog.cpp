#include "MevokeLog.h"

#include "wire/ServiceLog.h"

namespace mevoke {

const classroom::wire::ServiceLog& Log()
{
    static const auto* log = new classroom::wire::ServiceLog("mevoke");  // outlives static destruction
    return *log;
}

}  // namespace mevoke
