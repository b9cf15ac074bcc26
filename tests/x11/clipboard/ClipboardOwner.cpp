#include "x11/clipboard/ClipboardOwner.h"

#include "x11/support/X11Support.h"

#include <QProcess>

namespace clip {

ClipboardOwner::ClipboardOwner(const Options& options) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = options.executable.empty() ? QString(TOLVANE_CLIPBOARD_OWNER_HELPER)
                                                       : QString::fromStdString(options.executable);
    process_.start(program,
                   {options.hang ? "hang" : "offer", QString::fromStdString(options.windowTitle),
                    QString::fromStdString(options.windowClass),
                    QString::fromStdString(encodeForms(options.forms))});
    ready_ = waitForLine("READY");
}

ClipboardOwner::~ClipboardOwner() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool ClipboardOwner::waitForLine(const std::string& wanted) {
    return fx::waitUntil(
               [&] {
                   buffer_ += process_.readAllStandardOutput().toStdString();
                   const auto at = buffer_.find(wanted + "\n");
                   if (at == std::string::npos)
                       return process_.state() == QProcess::NotRunning;
                   buffer_.erase(0, at + wanted.size() + 1);
                   return true;
               },
               15000) &&
           process_.state() != QProcess::NotRunning;
}

bool ClipboardOwner::copy(const Forms& forms) {
    process_.write(QByteArray::fromStdString(encodeForms(forms) + "\n"));
    return waitForLine("COPIED");
}

std::string runTool(const QString& program, const QStringList& arguments,
                    const std::string& input) {
    QProcess process;
    process.start(program, arguments);
    if (!input.empty())
        process.write(QByteArray::fromStdString(input));
    process.closeWriteChannel();
    std::string out;
    fx::waitUntil(
        [&] {
            out += process.readAllStandardOutput().toStdString();
            return process.state() == QProcess::NotRunning;
        },
        15000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
    out += process.readAllStandardOutput().toStdString();
    return out;
}

QStringList offeredTypes() {
    const std::string out = runTool("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"});
    return QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
}

std::string readByOtherProgram(const std::string& type) {
    return runTool("xclip", {"-selection", "clipboard", "-o", "-t", QString::fromStdString(type)});
}

Xclip::Xclip(const std::string& text, const std::string& type) {
    // In the foreground, so that it can be ended; it serves until another client takes over.
    process_.start("xclip",
                   {"-quiet", "-selection", "clipboard", "-i", "-t", QString::fromStdString(type)});
    process_.write(QByteArray::fromStdString(text));
    process_.closeWriteChannel();
}

Xclip::~Xclip() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

} // namespace clip
