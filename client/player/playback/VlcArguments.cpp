/*
 * Splits the platform's setting of extra libvlc arguments into single words, each as a
 * std::string.
 */
#include "VlcArguments.h"

#include "Setting.h"

#include <QProcess>

namespace playback {

std::vector<std::string> VlcArguments()
{
    std::vector<std::string> arguments;
    for (const QString& argument : QProcess::splitCommand(platform::VlcArguments()))
        arguments.push_back(argument.toStdString());
    return arguments;
}

}  // namespace playback
