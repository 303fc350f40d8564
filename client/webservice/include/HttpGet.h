#pragma once

// The blocking requests to the school web service. Each is called on the GUI
// thread and returns only after the answer or an error has arrived; meanwhile the
// GUI thread keeps dispatching events in a nested event loop, so timer slots and
// other windows' events may run inside the call. Each request uses its own network
// access manager for the time of the call and sends a plain GET with no cookies,
// headers or credentials beyond the URL. Nothing here shows a message: callers
// choose their own text from the result.
//
// Failures (network error, HTTP error status, time-out, a URL that is not http or
// https, a wait ended before the answer arrived, an answer past the size bound of
// LimitAnswerSize) give ok false with an empty text
// body. A failure is logged with the URL's scheme, host and path only, never its
// query (which may carry a password or token).

#include "HttpResult.h"
#include "Records.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <vector>

class QNetworkReply;
class QNetworkRequest;
class QUrl;
class QWidget;

// True for a text naming the web's own schemes (http, https) with a host and no
// control character (common::IsAddressFor): the only URLs taken from answers or
// peers that the client fetches, so an answer never makes it read a local file or
// a resource. The requests here make the same check.
bool IsWebUrl(const QString& text);

// A request for an outside address, as every Qt request of the client makes it:
// over HTTPS it trusts the system's certificate authorities and those of the CA
// file setting (platform::CaFile, CLASSVUE_CA_FILE), as the client's libcurl
// requests do. GUI thread only.
QNetworkRequest WebRequest(const QUrl& url);

// Aborts the reply (QNetworkReply::OperationCanceledError) once its answer passes
// common::kMaxAnswerBytes (AnswerLimit.h), as announced by its Content-Length or as
// received, and logs it; AnswerFailed then holds for it even when the rest of a
// fast answer had arrived before the abort. The answer is read as it arrives into a
// store of the reply's own, and Qt may queue only a little of it before it is read,
// so memory stays bounded however fast the answer comes and however late the
// thread gets to the reply's signals: read it with AnswerBody, not readAll. Every
// request here does this; other code that reads a reply whole calls it right after
// starting the request.
void LimitAnswerSize(QNetworkReply* reply);

// The whole answer of a finished reply limited with LimitAnswerSize (empty once it
// failed for its size); for another reply, what readAll gives.
QByteArray AnswerBody(QNetworkReply* reply);

// True when the reply ended with an error or LimitAnswerSize ended it: its body is
// no answer. For the finished reply of a request limited with LimitAnswerSize.
bool AnswerFailed(const QNetworkReply* reply);

// Waits in a local event loop, showing nothing. Ends as a failure when no byte
// arrives for HttpTransferTimeoutMs() (HttpTimeouts.h).
HttpResult HttpGetSync(const QString& url);

// Waits in the installed wait (HttpWait.h; in the client the modal loading dialog
// GifLoadingWid) made with `parent` (may be null); the wait ends when the reply
// finishes or fails and is destroyed before the call returns. The same transfer
// time-out as HttpGetSync.
HttpResult HttpGetWithLoading(const QString& url, QWidget* parent);

// As HttpGetWithLoading, but the wait ends as a failure after HttpGetTimeoutMs()
// (120000 ms), at which moment the wait ends and the request is abandoned.
HttpResult HttpGetWithTimeout(const QString& url, QWidget* parent);

// Downloads every record's file_url in list order, waiting in one installed wait
// until all have finished. Returns a map from each record's file_url text,
// exactly as given, to the downloaded bytes (QByteArray); a download that failed,
// or whose URL is not http or https, keeps an empty QString. An empty list
// returns an empty map at once, without a wait. Each download has the transfer
// time-out of HttpGetSync.
QMap<QString, QVariant> HttpGetBatch(const std::vector<HomeWorkInfo>& list, QWidget* parent);
