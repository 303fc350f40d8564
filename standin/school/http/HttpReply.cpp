/*
 * Builds HttpReply values by plain field assignment: Json fixes the UTF-8 JSON content type, and
 * WithStatus leaves the type and body empty.
 */
#include "http/HttpReply.h"

namespace school {

HttpReply HttpReply::Json(const QByteArray& body, int status)
{
    return Bytes(QByteArrayLiteral("application/json; charset=utf-8"), body, status);
}

HttpReply HttpReply::Bytes(const QByteArray& contentType, const QByteArray& body, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    return reply;
}

HttpReply HttpReply::WithStatus(int status)
{
    HttpReply reply;
    reply.status = status;
    return reply;
}

}  // namespace school
