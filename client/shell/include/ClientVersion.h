#pragma once

#include <QString>

// The client's own version text, "v1.0.4".
QString GetClientVersion();

// Asks the web service for the current client version and compares it with ours.
// Returns 0 when they are equal (byte for byte), else 3 when the service asks for
// a download from the web site ("isChangeVersion" 1), else 2 for a compulsory
// update ("isCompulsion" 1), else 1. newVersion receives the service's version.
// On a network failure it shows "网络错误，请检查网络后，重新启动本程序" and ends the
// process at once with exit code 0: it never returns then.
int CheckClientVersion(QString& newVersion);

// Compares a version answer body with ours; the pure part of CheckClientVersion.
int CompareClientVersion(const QByteArray& answerBody, QString& newVersion);
