#pragma once

#include "web/DemoData.h"
#include "web/HomeworkStore.h"

#include <QString>

#include <functional>
#include <memory>

namespace school {

class HttpServer;
class LessonCredentials;

// The school's web service on an HttpServer: every endpoint the client calls (see
// WebPaths.h), answered from the demo data, plus the pictures the answers point to.
// Each endpoint can be scripted through the server (HttpServer::SetScript and its
// shorthands) with the endpoint's path. Every operation is thread-safe; answers
// being built keep the data they started with.
class SchoolWebService {
public:
    // Installs the endpoints on the server. The routes share the service's state, so
    // either object may go first.
    explicit SchoolWebService(HttpServer& server, DemoData data = DemoData::Build());
    ~SchoolWebService();
    SchoolWebService(const SchoolWebService&) = delete;
    SchoolWebService& operator=(const SchoolWebService&) = delete;

    // A copy of the data being served.
    DemoData GetDemoData() const;
    // Serves this data from the next request on, then hands it to the observer.
    void SetDemoData(const DemoData& data);

    // Called with the data after each SetDemoData, on the thread that set it, with
    // no lock of the service held (it may call back into the service). Empty: none.
    using DemoDataObserver = std::function<void(const DemoData&)>;
    void SetDemoDataObserver(DemoDataObserver observer);

    // Where lesson entries take user signatures and chat-room tokens; by default
    // random ones (RandomLessonCredentials). Never null.
    void SetLessonCredentials(std::shared_ptr<LessonCredentials> credentials);
    std::shared_ptr<LessonCredentials> GetLessonCredentials() const;

    // The live server that live lesson entries point to, "rtmp://127.0.0.1:<port>":
    // a lesson's rtmpPullUrl that is a path is answered relative to it. By default
    // the demo port of the live server.
    void SetLiveServerBaseUrl(const QString& baseUrl);

    // The handed-in homework (one picture for the first small-class lesson to begin with).
    // An upload larger than HomeworkStore::kMaxPictureBytes is answered with status 413,
    // one whose body is announced larger than that and 64 KiB for the form without
    // reading the body (and its connection closed).
    HomeworkStore& Homework();

    // The answer the sign-in page hands over for a demo student (the same as the
    // institution list after signing in as that student).
    QByteArray SignInAnswerOfStudent(int student) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace school
