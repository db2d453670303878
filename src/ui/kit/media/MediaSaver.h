#pragma once

#include <QCoro/QCoroTask>

#include <QString>
#include <QUrl>

#include <optional>

// Keeps remote media: downloads into Downloads/Miravel (optionally a sub-folder), never
// overwriting a file, and shows saved files in the file manager.
namespace MediaSaver {

// Downloads an "https" address and returns the saved file's URL. Throws InputError
// "下载地址不可用" before any request for an unusable address, InputError "下载失败" for an
// answer outside 2xx, NetworkError for transport failures, and an InputError whose text
// contains "权限" when the folder may not be written. Several saves may run at once.
QCoro::Task<QUrl> save(QString urlString, bool isVideo, std::optional<QString> fileName,
                       std::optional<QString> folder);

// Selects the file in the file manager; with no file, creates and opens the product folder.
void reveal(std::optional<QUrl> file = std::nullopt);

// Downloads/Miravel; empty when the platform names no Downloads folder.
QString productFolderPath();

} // namespace MediaSaver
