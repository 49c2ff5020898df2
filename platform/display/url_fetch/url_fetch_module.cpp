// Fetching from the web through the toolkit's network library: a module of its own, loaded at the
// first download (display/url_download.cpp), so that the network library and the libraries it uses are
// not mapped and bound at every start of the program.
#include "display/url_download.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace display {

namespace {

bool fetchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

// The bytes come into a file of their own in the target's folder, so that the rename that puts them in
// place never crosses a file system and a broken download never leaves half a file under the name.
std::string part_file_for(const std::string& file) {
    return file + ".part-" + std::to_string(::getpid()) + "-" +
           std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

Download_result fetch(const std::string& url_text, const std::string& file, std::string& error,
                      const Download_limits& limits) {
    const QUrl url(QString::fromStdString(url_text), QUrl::StrictMode);
    if (!fetchable(url)) {
        error = "only http and https addresses are fetched: " + url_text;
        return Download_result::refused_address;
    }
    const std::string part = part_file_for(file);
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        return Download_result::target_unwritable;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Each redirect is looked at: it may go to another http or https address, never from https down to
    // http, and never to an address of another kind.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits.max_redirects);
    request.setTransferTimeout(limits.timeout_ms);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    Download_result result = Download_result::done;
    std::uint64_t received = 0;
    QUrl current = url;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& to) {
        const QUrl next = current.resolved(to);
        const bool downgrade = current.scheme().toLower() == "https" && next.scheme().toLower() != "https";
        if (!fetchable(next) || downgrade) {
            result = Download_result::refused_address;
            error = "a redirect to an address that is not fetched: " + next.toString().toStdString();
            reply->abort();
            return;
        }
        current = next;
        reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray bytes = reply->readAll();
        received += static_cast<std::uint64_t>(bytes.size());
        if (received > limits.max_bytes) {
            result = Download_result::too_large;
            error = "the resource is larger than " + std::to_string(limits.max_bytes) + " bytes";
            reply->abort();
            return;
        }
        out.write(bytes.constData(), bytes.size());
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        if (result == Download_result::done) {
            result = Download_result::timed_out;
            error = "no answer within " + std::to_string(limits.timeout_ms) + " ms";
        }
        reply->abort();
    });
    deadline.start(limits.timeout_ms);
    if (!reply->isFinished())
        loop.exec();
    if (result == Download_result::done) {
        const QByteArray rest = reply->readAll();
        out.write(rest.constData(), rest.size());
        if (reply->error() == QNetworkReply::ProtocolUnknownError ||
            reply->error() == QNetworkReply::InsecureRedirectError) {
            result = Download_result::refused_address;
            error = "a redirect to an address that is not fetched";
        } else if (reply->error() != QNetworkReply::NoError) {
            result = reply->error() == QNetworkReply::OperationCanceledError ||
                             reply->error() == QNetworkReply::TimeoutError
                         ? Download_result::timed_out
                         : Download_result::failed;
            error = reply->errorString().toStdString();
        }
    }
    delete reply;
    out.close();
    std::error_code ec;
    if (result == Download_result::done && !out) {
        result = Download_result::target_unwritable;
        error = "cannot write " + file;
    }
    if (result == Download_result::done) {
        std::filesystem::rename(part, file, ec);
        if (ec) {
            result = Download_result::target_unwritable;
            error = "cannot put the download in place of " + file + ": " + ec.message();
        }
    }
    if (result != Download_result::done)
        std::filesystem::remove(part, ec);
    return result;
}

} // namespace

} // namespace display

// The module's one entry: runs on a thread with an event loop of its own, in a process whose
// application object exists; answers a display::Download_result.
extern "C" int vq_fetch_url_into_file(const std::string* url, const std::string* file, std::string* error,
                                      const display::Download_limits* limits) {
    return static_cast<int>(display::fetch(*url, *file, *error, *limits));
}
