#include "SchoolStandin.h"

namespace school {

struct SchoolStandin::Parts {
    HttpServer http;
};

SchoolStandin::SchoolStandin() : parts_(std::make_unique<Parts>()) {}

SchoolStandin::~SchoolStandin()
{
    stop();
}

bool SchoolStandin::start(quint16 webPort)
{
    return parts_->http.start(webPort);
}

void SchoolStandin::stop()
{
    parts_->http.stop();
}

quint16 SchoolStandin::webPort() const
{
    return parts_->http.port();
}

QString SchoolStandin::baseUrl() const
{
    return parts_->http.baseUrl();
}

HttpServer& SchoolStandin::http()
{
    return parts_->http;
}

}  // namespace school
