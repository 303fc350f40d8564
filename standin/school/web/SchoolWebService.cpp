/*
 * Serves the demo school web API over the given HttpServer. The constructor registers one handler
 * per path, and most of them build a WebAnswers from the current demo data and credentials, then
 * return its JSON. Shared mutable state lives in a State object held by shared_ptr, and every
 * handler captures its own copy of that pointer, so the state stays alive as long as any handler
 * does. Setters swap whole shared pointers under the mutex, and each request copies those pointers
 * first, so a request that overlaps SetDemoData keeps answering from the data it started with. The
 * upload, list, delete and Uploads handlers share one HomeworkStore for handed-in pictures.
 */
#include "web/SchoolWebService.h"

#include "http/HttpServer.h"
#include "web/DemoPictures.h"
#include "web/RandomLessonCredentials.h"
#include "web/WebAnswers.h"
#include "web/WebPaths.h"

#include "SettingsDefaults.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <mutex>

namespace school {

// Logging category for this service; messages at info level and above are on by default.
Q_LOGGING_CATEGORY(lcWeb, "school.web", QtInfoMsg)

struct SchoolWebService::State {
    mutable std::mutex mutex;  // guards the two pointers, not what they point to
    std::shared_ptr<const DemoData> data;
    std::shared_ptr<LessonCredentials> credentials;
    // Called with the new data after SetDemoData. It is held by shared_ptr so SetDemoData can copy
    // it under the lock and call it after releasing the lock.
    std::shared_ptr<const DemoDataObserver> observer;
    // Neither a pointer nor ever swapped; handlers reach it through their captured State, outside
    // the mutex.
    HomeworkStore homework;
    QString liveBaseUrl;  // guarded by the mutex

    // Copies the shared pointer under the lock, so the caller keeps that data alive even if
    // SetDemoData replaces it a moment later.
    std::shared_ptr<const DemoData> CurrentData() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return data;
    }
    std::shared_ptr<LessonCredentials> CurrentCredentials() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return credentials;
    }
    QString CurrentLiveBaseUrl() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return liveBaseUrl;
    }
};

SchoolWebService::SchoolWebService(HttpServer& server, DemoData data) : state_(std::make_shared<State>())
{
    // The data is moved in once and then only read; replacements arrive as new objects through
    // SetDemoData.
    state_->data = std::make_shared<const DemoData>(std::move(data));
    state_->credentials = std::make_shared<RandomLessonCredentials>();
    // Default live base URL, which LiveEntry puts in front of lesson stream paths that start with
    // '/'; SetLiveServerBaseUrl replaces it.
    state_->liveBaseUrl = QStringLiteral("rtmp://127.0.0.1:%1").arg(settings_defaults::kDemoRtmpPort);
    // One handed-in picture, so the homework list is not empty in the demo.
    state_->homework.Add(QStringLiteral("1041"), QStringLiteral("20001"), QByteArrayLiteral("image/png"),
                         DemoPictures::HomeworkPicture(QStringLiteral("1041")));

    // Handlers keep only a raw pointer to the server, so the server must stay alive while they
    // run; the State, by contrast, is shared.
    HttpServer* srv = &server;
    const std::shared_ptr<State> state = state_;
    // Each endpoint answers from one snapshot of the data and credentials.
    const auto json = [srv, state](auto build) {
        return [srv, state, build](const HttpRequest& request) {
            const auto data = state->CurrentData();
            const auto credentials = state->CurrentCredentials();
            // WebAnswers holds references to *data and *credentials, and the local shared_ptr
            // copies keep both alive until the reply is built.
            const WebAnswers answers(*data, srv->BaseUrl(), *credentials, state->CurrentLiveBaseUrl());
            return HttpReply::Json(build(answers, request, *data).ToJson());
        };
    };
    // Reads one query parameter, taking its key as Latin-1.
    const auto q = [](const HttpRequest& r, const char* key) { return r.QueryValue(QString::fromLatin1(key)); };

    server.SetHandler(paths::kAccountLogin, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.AccountLogin(q(r, "phone"), q(r, "password"));
                      }));
    server.SetHandler(paths::kInstitutionList, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.InstitutionList(q(r, "uid"));
                      }));
    server.SetHandler(paths::kScheduleList, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData& d) {
                          // A serverTime of 0 in the demo data means the real clock is used; any
                          // other value is reported unchanged as the server time.
                          const qint64 now = d.serverTime != 0 ? d.serverTime : QDateTime::currentSecsSinceEpoch();
                          return a.ScheduleList(q(r, "uid"), now);
                      }));
    server.SetHandler(paths::kLiveEntry, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.LiveEntry(q(r, "schedule_id"), q(r, "uid"));
                      }));
    server.SetHandler(paths::kSmallClassEntry, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.SmallClassEntry(q(r, "uid"), q(r, "schedule_id"));
                      }));
    server.SetHandler(paths::kRecordedVideo, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.RecordedVideo(q(r, "schedule_id"), q(r, "uid"));
                      }));
    server.SetHandler(paths::kReplayList, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.ReplayList(q(r, "uid"), q(r, "schedule_id"));
                      }));
    server.SetHandler(paths::kLiveStatus, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.LiveStatus(q(r, "schedule_id"));
                      }));
    server.SetHandler(paths::kClientVersion,
                      json([](const WebAnswers& a, const HttpRequest&, const DemoData&) { return a.Version(); }));
    // Answered from the homework store, not the demo data, filtered by lesson and uid.
    server.SetHandler(paths::kMyHomework, json([q, state](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.MyHomework(state->homework.List(q(r, "schedule_id"), q(r, "uid")));
                      }));
    server.SetHandler(paths::kDeleteHomework,
                      json([q, state](const WebAnswers&, const HttpRequest& r, const DemoData&) {
                          // Fails when the store's Remove finds nothing to remove for this file_id
                          // and uid.
                          if (!state->homework.Remove(q(r, "file_id"), q(r, "uid"))) {
                              return WebAnswers::Failure(QStringLiteral("作业不存在"));
                          }
                          return JsonValue::Object({{"flag", 1}, {"msg", QStringLiteral("删除成功")}});
                      }));
    // Not built through json(), because this handler checks the method and can answer with bare
    // HTTP statuses.
    server.SetHandler(paths::kUploadHomework, [srv, state, q](const HttpRequest& r) {
        if (r.method != QLatin1String("POST")) {
            return HttpReply::WithStatus(405);
        }
        const auto data = state->CurrentData();
        const QString uid = q(r, "uid");
        const QString scheduleId = q(r, "schedule_id");
        // Homework is taken only for a lesson that FindLesson finds for this uid.
        if (!data->FindLesson(uid, scheduleId)) {
            return HttpReply::Json(WebAnswers::Failure(QStringLiteral("课程不存在")).ToJson());
        }
        // Parts are checked in order. An oversized "file" part ends the request with 413, and the
        // first non-empty "file" part within the limit is stored and answered. Nothing after that
        // part is looked at, and parts with other names are skipped.
        for (const auto& part : r.formParts) {
            if (part.name == "file" && part.content.size() > HomeworkStore::kMaxPictureBytes) {
                qCInfo(lcWeb) << "homework refused: picture of" << part.content.size() << "bytes over the limit";
                return HttpReply::WithStatus(413);
            }
            if (part.name == "file" && !part.content.isEmpty()) {
                // The returned URL is the server's base URL followed by the path the store
                // assigned.
                const auto item = state->homework.Add(scheduleId, uid, part.contentType, part.content);
                qCInfo(lcWeb) << "homework" << item.fileId << "handed in for lesson" << scheduleId;
                return HttpReply::Json(
                    JsonValue::Object({
                                          {"flag", 1},
                                          {"msg", QStringLiteral("上传成功")},
                                          {"data", JsonValue::Object({{"file_id", item.fileId},
                                                                      {"file_url", srv->BaseUrl() + item.filePath}})},
                                      })
                        .ToJson());
            }
        }
        // Reached when no part named "file" had any content.
        return HttpReply::Json(WebAnswers::Failure(QStringLiteral("没有上传文件")).ToJson());
    });
    // Room for the largest picture and the form around it; a body announced larger
    // is refused before it is read, a smaller one with a picture too large by the
    // handler above.
    server.SetBodyLimit(paths::kUploadHomework, HomeworkStore::kMaxPictureBytes + 64 * 1024);

    // A QR picture exists only for a jg_id that some institution has; it is drawn from "jg:"
    // followed by the id.
    server.SetHandler(paths::kQrCode, [state, q](const HttpRequest& r) {
        const QString jgId = q(r, "jg_id");
        if (!state->CurrentData()->InstitutionOfJgId(jgId)) {
            return HttpReply::WithStatus(404);
        }
        return HttpReply::Bytes("image/png", DemoPictures::QrPicture(QStringLiteral("jg:") + jgId));
    });

    server.SetPrefixHandler(paths::kUploads, [state](const HttpRequest& r) {
        const QString& path = r.path;
        // For example, "/Uploads/head/1041.png" gives the name "1041.png" and the seed "1041"; a
        // name without a dot is used whole as the seed.
        const QString name = path.section(QLatin1Char('/'), -1);
        const QString seed = name.section(QLatin1Char('.'), 0, 0);
        if (path.startsWith(QLatin1String("/Uploads/head/")) && name.endsWith(QLatin1String(".png"))) {
            return HttpReply::Bytes("image/png", DemoPictures::HeadPicture(seed));
        }
        if (path.startsWith(QLatin1String("/Uploads/course/")) && name.endsWith(QLatin1String(".png"))) {
            return HttpReply::Bytes("image/png", DemoPictures::CoverPicture(seed));
        }
        // Any other path under Uploads is looked up whole among the handed-in homework, such as
        // the item preloaded by the constructor.
        if (const auto item = state->homework.ByPath(path)) {
            return HttpReply::Bytes(item->contentType, item->bytes);
        }
        return HttpReply::WithStatus(404);
    });
}

SchoolWebService::~SchoolWebService() = default;

DemoData SchoolWebService::GetDemoData() const
{
    // Returns a copy of the data, not the shared snapshot.
    return *state_->CurrentData();
}

void SchoolWebService::SetDemoData(const DemoData& data)
{
    // The copy is made before locking, so the lock covers only the pointer swap.
    auto copy = std::make_shared<const DemoData>(data);
    std::shared_ptr<const DemoDataObserver> observer;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->data = copy;
        observer = state_->observer;
    }
    // The observer runs outside the lock, so it may call back into the service, for example
    // GetDemoData, without blocking on the non-recursive mutex. An empty function is skipped.
    if (observer && *observer) {
        (*observer)(*copy);
    }
}

void SchoolWebService::SetDemoDataObserver(DemoDataObserver observer)
{
    // Wrapped in a shared_ptr so SetDemoData can take a reference under the lock and call it
    // afterwards, even if the observer is replaced in between.
    auto shared = std::make_shared<const DemoDataObserver>(std::move(observer));
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->observer = std::move(shared);
}

void SchoolWebService::SetLessonCredentials(std::shared_ptr<LessonCredentials> credentials)
{
    // A null argument restores random credentials, so the stored pointer is never null; the
    // handlers dereference it unchecked.
    if (!credentials) {
        credentials = std::make_shared<RandomLessonCredentials>();
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->credentials = std::move(credentials);
}

std::shared_ptr<LessonCredentials> SchoolWebService::GetLessonCredentials() const
{
    return state_->CurrentCredentials();
}

// Only requests that start after this swap see the new URL.
void SchoolWebService::SetLiveServerBaseUrl(const QString& baseUrl)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->liveBaseUrl = baseUrl;
}

// Returns the shared store itself; State's mutex does not cover it.
HomeworkStore& SchoolWebService::Homework()
{
    return state_->homework;
}

QByteArray SchoolWebService::SignInAnswerOfStudent(int student) const
{
    const auto data = state_->CurrentData();
    const auto credentials = state_->CurrentCredentials();
    // Institutions puts no URLs in its answer, so the empty base URL does not appear in the
    // result.
    return WebAnswers(*data, QString(), *credentials).InstitutionListOfStudent(student).ToJson();
}

}  // namespace school
