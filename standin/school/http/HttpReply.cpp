#include "http/HttpReply.h"

namespace school {

HttpReply HttpReply::json(const QByteArray& body, int status)
{
    return bytes(QByteArrayLiteral("application/json; charset=utf-8"), body, status);
}

HttpReply HttpReply::bytes(const QByteArray& contentType, const QByteArray& body, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    return reply;
}

HttpReply HttpReply::withStatus(int status)
{
    HttpReply reply;
    reply.status = status;
    return reply;
}

}  // namespace school
