// Every attachment a teacher's raise-hand message may carry: any input gives a
// message record and a step for each button state, never a crash; the student's
// own message for any id stays one JSON object.
#include "RaiseHandProtocol.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const raisehand::TeacherMessage message = raisehand::ReadTeacherMessage(text);
    for (int state = 0; state <= 4; ++state) {
        const raisehand::TeacherStep step = raisehand::DecideTeacherStep(message, state, "20001");
        if (!message.valid && step != raisehand::TeacherStep::Ignore)
            std::abort();
    }
    const std::string written = raisehand::WriteStudentMessage("request", text);
    if (!QJsonDocument::fromJson(QByteArray::fromStdString(written)).isObject())
        std::abort();
    return 0;
}
