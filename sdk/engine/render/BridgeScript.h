#pragma once

#include <QString>
#include <QStringList>

namespace engine {
namespace internal {

// The script put into every frame's main world at document creation: it
// defines the native functions, snapshots each call's arguments and carries
// the calls over the web channel object "engineBridge", keeping calls made
// before the channel is ready.
QString BridgeScriptSource(const QStringList& native_functions);

// The native functions the bridge defines on every page.
QStringList NativeFunctionNames();

}  // namespace internal
}  // namespace engine
