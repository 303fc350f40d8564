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

Q_LOGGING_CATEGORY(lcWeb, "school.web", QtInfoMsg)

struct SchoolWebService::State {
    mutable std::mutex mutex;  // guards the two pointers, not what they point to
    std::shared_ptr<const DemoData> data;
    std::shared_ptr<LessonCredentials> credentials;
    std::shared_ptr<const DemoDataObserver> observer;
    HomeworkStore homework;
    QString liveBaseUrl;  // guarded by the mutex

    std::shared_ptr<const DemoData> currentData() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return data;
    }
    std::shared_ptr<LessonCredentials> currentCredentials() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return credentials;
    }
    QString currentLiveBaseUrl() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return liveBaseUrl;
    }
};

SchoolWebService::SchoolWebService(HttpServer& server, DemoData data) : state_(std::make_shared<State>())
{
    state_->data = std::make_shared<const DemoData>(std::move(data));
    state_->credentials = std::make_shared<RandomLessonCredentials>();
    state_->liveBaseUrl = QStringLiteral("rtmp://127.0.0.1:%1").arg(settings_defaults::kDemoRtmpPort);
    // One handed-in picture, so the homework list is not empty in the demo.
    state_->homework.add(QStringLiteral("1041"), QStringLiteral("20001"), QByteArrayLiteral("image/png"),
                         DemoPictures::homeworkPicture(QStringLiteral("1041")));

    HttpServer* srv = &server;
    const std::shared_ptr<State> state = state_;
    // Each endpoint answers from one snapshot of the data and credentials.
    const auto json = [srv, state](auto build) {
        return [srv, state, build](const HttpRequest& request) {
            const auto data = state->currentData();
            const auto credentials = state->currentCredentials();
            const WebAnswers answers(*data, srv->baseUrl(), *credentials, state->currentLiveBaseUrl());
            return HttpReply::json(build(answers, request, *data).toJson());
        };
    };
    const auto q = [](const HttpRequest& r, const char* key) { return r.queryValue(QString::fromLatin1(key)); };

    server.setHandler(paths::kAccountLogin, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.accountLogin(q(r, "phone"), q(r, "password"));
                      }));
    server.setHandler(paths::kInstitutionList, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.institutionList(q(r, "uid"));
                      }));
    server.setHandler(paths::kScheduleList, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData& d) {
                          const qint64 now = d.serverTime != 0 ? d.serverTime : QDateTime::currentSecsSinceEpoch();
                          return a.scheduleList(q(r, "uid"), now);
                      }));
    server.setHandler(paths::kLiveEntry, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.liveEntry(q(r, "schedule_id"), q(r, "uid"));
                      }));
    server.setHandler(paths::kSmallClassEntry, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.smallClassEntry(q(r, "uid"), q(r, "schedule_id"));
                      }));
    server.setHandler(paths::kRecordedVideo, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.recordedVideo(q(r, "schedule_id"), q(r, "uid"));
                      }));
    server.setHandler(paths::kReplayList, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.replayList(q(r, "uid"), q(r, "schedule_id"));
                      }));
    server.setHandler(paths::kLiveStatus, json([q](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.liveStatus(q(r, "schedule_id"));
                      }));
    server.setHandler(paths::kClientVersion,
                      json([](const WebAnswers& a, const HttpRequest&, const DemoData&) { return a.version(); }));
    server.setHandler(paths::kMyHomework, json([q, state](const WebAnswers& a, const HttpRequest& r, const DemoData&) {
                          return a.myHomework(state->homework.list(q(r, "schedule_id"), q(r, "uid")));
                      }));
    server.setHandler(paths::kDeleteHomework,
                      json([q, state](const WebAnswers&, const HttpRequest& r, const DemoData&) {
                          if (!state->homework.remove(q(r, "file_id"), q(r, "uid"))) {
                              return WebAnswers::failure(QStringLiteral("作业不存在"));
                          }
                          return JsonValue::object({{"flag", 1}, {"msg", QStringLiteral("删除成功")}});
                      }));
    server.setHandler(paths::kUploadHomework, [srv, state, q](const HttpRequest& r) {
        if (r.method != QLatin1String("POST")) {
            return HttpReply::withStatus(405);
        }
        const auto data = state->currentData();
        const QString uid = q(r, "uid");
        const QString scheduleId = q(r, "schedule_id");
        if (!data->findLesson(uid, scheduleId)) {
            return HttpReply::json(WebAnswers::failure(QStringLiteral("课程不存在")).toJson());
        }
        for (const auto& part : r.formParts) {
            if (part.name == "file" && part.content.size() > HomeworkStore::kMaxPictureBytes) {
                qCInfo(lcWeb) << "homework refused: picture of" << part.content.size() << "bytes over the limit";
                return HttpReply::withStatus(413);
            }
            if (part.name == "file" && !part.content.isEmpty()) {
                const auto item = state->homework.add(scheduleId, uid, part.contentType, part.content);
                qCInfo(lcWeb) << "homework" << item.fileId << "handed in for lesson" << scheduleId;
                return HttpReply::json(
                    JsonValue::object({
                                          {"flag", 1},
                                          {"msg", QStringLiteral("上传成功")},
                                          {"data", JsonValue::object({{"file_id", item.fileId},
                                                                      {"file_url", srv->baseUrl() + item.filePath}})},
                                      })
                        .toJson());
            }
        }
        return HttpReply::json(WebAnswers::failure(QStringLiteral("没有上传文件")).toJson());
    });
    // Room for the largest picture and the form around it; a body announced larger
    // is refused before it is read, a smaller one with a picture too large by the
    // handler above.
    server.setBodyLimit(paths::kUploadHomework, HomeworkStore::kMaxPictureBytes + 64 * 1024);

    server.setHandler(paths::kQrCode, [state, q](const HttpRequest& r) {
        const QString jgId = q(r, "jg_id");
        if (!state->currentData()->institutionOfJgId(jgId)) {
            return HttpReply::withStatus(404);
        }
        return HttpReply::bytes("image/png", DemoPictures::qrPicture(QStringLiteral("jg:") + jgId));
    });

    server.setPrefixHandler(paths::kUploads, [state](const HttpRequest& r) {
        const QString& path = r.path;
        const QString name = path.section(QLatin1Char('/'), -1);
        const QString seed = name.section(QLatin1Char('.'), 0, 0);
        if (path.startsWith(QLatin1String("/Uploads/head/")) && name.endsWith(QLatin1String(".png"))) {
            return HttpReply::bytes("image/png", DemoPictures::headPicture(seed));
        }
        if (path.startsWith(QLatin1String("/Uploads/course/")) && name.endsWith(QLatin1String(".png"))) {
            return HttpReply::bytes("image/png", DemoPictures::coverPicture(seed));
        }
        if (const auto item = state->homework.byPath(path)) {
            return HttpReply::bytes(item->contentType, item->bytes);
        }
        return HttpReply::withStatus(404);
    });
}

SchoolWebService::~SchoolWebService() = default;

DemoData SchoolWebService::demoData() const
{
    return *state_->currentData();
}

void SchoolWebService::setDemoData(const DemoData& data)
{
    auto copy = std::make_shared<const DemoData>(data);
    std::shared_ptr<const DemoDataObserver> observer;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->data = copy;
        observer = state_->observer;
    }
    if (observer && *observer) {
        (*observer)(*copy);
    }
}

void SchoolWebService::setDemoDataObserver(DemoDataObserver observer)
{
    auto shared = std::make_shared<const DemoDataObserver>(std::move(observer));
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->observer = std::move(shared);
}

void SchoolWebService::setLessonCredentials(std::shared_ptr<LessonCredentials> credentials)
{
    if (!credentials) {
        credentials = std::make_shared<RandomLessonCredentials>();
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->credentials = std::move(credentials);
}

std::shared_ptr<LessonCredentials> SchoolWebService::lessonCredentials() const
{
    return state_->currentCredentials();
}

void SchoolWebService::setLiveServerBaseUrl(const QString& baseUrl)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->liveBaseUrl = baseUrl;
}

HomeworkStore& SchoolWebService::homework()
{
    return state_->homework;
}

QByteArray SchoolWebService::signInAnswerOfStudent(int student) const
{
    const auto data = state_->currentData();
    const auto credentials = state_->currentCredentials();
    return WebAnswers(*data, QString(), *credentials).institutionListOfStudent(student).toJson();
}

}  // namespace school
