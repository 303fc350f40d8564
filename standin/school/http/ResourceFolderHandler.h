#pragma once

#include "http/HttpHandler.h"

#include <QString>

namespace school {

// A handler for a prefix route that serves the files of a Qt resource folder:
// "<urlPrefix><name>" answers the resource "<resourceFolder><name>" with its MIME
// type (MimeTypeForFileName). The name is percent-decoded; names that climb out of
// the folder ("..") and folders themselves get 404, as do missing files. Only GET
// and HEAD are answered (405 otherwise).
// urlPrefix and resourceFolder both end with '/', e.g. "/pages/" and ":/pages/".
HttpHandler ResourceFolderHandler(const QString& urlPrefix, const QString& resourceFolder);

}  // namespace school
