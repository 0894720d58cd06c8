// How far a picture is from another: image_difference A.png B.png prints the share of pixels
// whose colour differs by more than 40 in some channel and the mean difference per channel, and
// exits 1 when the pictures differ in size or either figure is above its limit (given as
// arguments 3 and 4, default 0.005 and 1.5). Used by scripts/check_screenshots.
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: image_difference A.png B.png [SHARE MEAN]\n");
    return 2;
  }
  const double share_limit = argc > 3 ? std::atof(argv[3]) : 0.005;
  const double mean_limit = argc > 4 ? std::atof(argv[4]) : 1.5;
  const QImage a = QImage(argv[1]).convertToFormat(QImage::Format_RGB32);
  const QImage b = QImage(argv[2]).convertToFormat(QImage::Format_RGB32);
  if (a.isNull() || b.isNull() || a.size() != b.size()) {
    std::printf("%s: %dx%d, %s: %dx%d\n", argv[1], a.width(), a.height(), argv[2], b.width(),
                b.height());
    return 1;
  }
  long long far = 0, sum = 0;
  for (int y = 0; y < a.height(); y++)
    for (int x = 0; x < a.width(); x++) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d[3] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))};
      sum += d[0] + d[1] + d[2];
      far += std::max({d[0], d[1], d[2]}) > 40;
    }
  const double pixels = static_cast<double>(a.width()) * a.height();
  const double share = far / pixels, mean = sum / (3 * pixels);
  std::printf("%s: %.4f of the pixels differ, by %.2f on average\n", argv[1], share, mean);
  return share <= share_limit && mean <= mean_limit ? 0 : 1;
}
