#pragma once

// The URLs of the school web service's endpoints. Each is the web-service base
// URL setting (platform::WebServiceBaseUrl(), read on every call) followed by the
// endpoint's path, spelt with its exact letter case, and its query items in the
// order listed. Every value is percent-encoded in full (only letters, digits and
// "-._~" stay as they are), so a password holding "+", "%" or "&" reaches the
// service unchanged. Returned as the fully encoded URL text. Any thread.

#include <QString>

// "/Wap/login/AccountLogin?" phone, password.
QString AccountLoginUrl(const QString& phone, const QString& password);
// "/Wap/Index/jgList?" uid, is_telephone (the login mode: 1 after the sign-in
// page, 2 after the account sign-in).
QString InstitutionListUrl(const QString& uid, int loginMode);
// "/Wap/index/getQrcode?" jg_id.
QString QrCodeUrl(const QString& jgId);
// "/Wap/Index/userScheduleList?" uid.
QString ScheduleListUrl(const QString& uid);
// "/Wap/direct/direct?" schedule_id, uid.
QString LiveEntryUrl(const QString& scheduleId, const QString& uid);
// "/Wap/Direct/privateClassLive?" uid, schedule_id.
QString SmallClassEntryUrl(const QString& uid, const QString& scheduleId);
// "/Wap/direct/playRecordeVideo?" schedule_id, uid.
QString RecordedVideoUrl(const QString& scheduleId, const QString& uid);
// "/Wap/direct/playBack?" uid, schedule_id (uid first, unlike the arguments).
QString ReplayListUrl(const QString& scheduleId, const QString& uid);
// "/index/getZantrelLiveStatus?" schedule_id.
QString LiveStatusUrl(const QString& scheduleId);
// "/Wap/Homework/myHomework?" schedule_id, uid.
QString MyHomeworkUrl(const QString& scheduleId, const QString& uid);
// "/Wap/Homework/delectHomework?" file_id, uid (file_id first, unlike the arguments).
QString DeleteHomeworkUrl(const QString& uid, const QString& fileId);
// "/Wap/Homework/uploadHomework?" schedule_id, uid (sent as a multipart POST).
QString UploadHomeworkUrl(const QString& scheduleId, const QString& uid);
// "/Wap/clientVersionComparison", no query: the version check.
QString ClientVersionUrl();
// "/wap/plLogin", no query: the sign-in web page.
QString SignInPageUrl();
