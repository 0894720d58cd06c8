// Writing a picture of the view: PNG under a temporary name, renamed into place when complete.
#pragma once

#include <QImage>
#include <QString>

namespace quarzel {

bool write_png(const QImage& image, const QString& path);

}  // namespace quarzel
