/*
 * Saves an image as PNG so that a failed encoding leaves a file already at the path untouched.
 */
#include "viewer/png_file.h"

#include <QSaveFile>

namespace quarzel {

bool write_png(const QImage& image, const QString& path) {
  if (image.isNull()) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image.save(&file, "PNG")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace quarzel
