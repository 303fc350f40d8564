#pragma once

#include <QString>

namespace platform {

// Outside addresses and identifiers are built-in defaults that point at the local
// school stand-in; an environment variable of the given name overrides each one.
// Returns the variable's value when it is set and not empty, else the default.
// Thread-safe; read anew on every call so tests can point a setting at a server
// they started on port 0.
QString Setting(const char* environmentName, const QString& defaultValue);

// The settings every part of the client reads, with their defaults.
QString WebServiceBaseUrl();  // CLASSVUE_WEB_BASE_URL
QString WebSiteBaseUrl();     // CLASSVUE_SITE_BASE_URL
QString CloudAppId();         // CLASSVUE_CLOUD_APP_ID
QString ClassroomAddress();   // CLASSVUE_CLASSROOM_ADDRESS (host:port)
QString RecordServiceHost();  // CLASSVUE_RECORD_HOST (host:port)
QString NetworkTimeServer();  // CLASSVUE_NTP_SERVER (host[:port])
QString BoardPageHost();      // CLASSVUE_BOARD_PAGE_HOST
QString CaFile();             // CLASSVUE_CA_FILE, empty when unset
QString VlcArguments();       // CLASSVUE_VLC_ARGS: extra libvlc arguments, empty when unset
// Secrets of the installation: no default, never logged.
QString NimAppKey();       // CLASSVUE_NIM_APP_KEY: chat-room application key, empty when unset
QString NimDatabaseKey();  // CLASSVUE_NIM_DB_KEY: chat-room local database key, empty when unset

}  // namespace platform
