/*
 * Wraps a zero-filled QImage of premultiplied 32-bit ARGB pixels behind calls for width, height,
 * stride, raw words and PNG output. It also provides an offscreen draw target that reports a set
 * client size and keeps its own copy of each presented frame, with a count of presents. Both
 * accept sides up to max_side.
 */
#include "framework/platform/qt/draw_image.h"

#include <QImage>
#include <cstring>
#include <new>

struct rzpImage {
    QImage image;
};

namespace {

constexpr int max_side = 16384;

QImage make_image(int width, int height) {
    // A side below 1 or above 16384 gives a null image, which rzpImage_create turns into null.
    if (width < 1 || height < 1 || width > max_side || height > max_side) return QImage();
    try {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return image;
        // Zero is transparent black in premultiplied form.
        image.fill(0u);
        return image;
    } catch (...) {
        return QImage();
    }
}

} // namespace

rzpImage* rzpImage_create(int width, int height) {
    QImage image = make_image(width, height);
    if (image.isNull()) return nullptr;
    auto* out = new (std::nothrow) rzpImage;
    if (!out) return nullptr;
    out->image = image;
    return out;
}

void rzpImage_destroy(rzpImage* image) {
    delete image;
}

int rzpImage_width(const rzpImage* image) {
    return image ? image->image.width() : 0;
}

int rzpImage_height(const rzpImage* image) {
    return image ? image->image.height() : 0;
}

int rzpImage_stride(const rzpImage* image) {
    // Stride in pixels, not bytes: a 100-wide image has 400 bytes per row, which gives 100.
    return image ? static_cast<int>(image->image.bytesPerLine() / 4) : 0;
}

uint32_t* rzpImage_bits(rzpImage* image) {
    return image ? reinterpret_cast<uint32_t*>(image->image.bits()) : nullptr;
}

const uint32_t* rzpImage_bits(const rzpImage* image) {
    return image ? reinterpret_cast<const uint32_t*>(image->image.constBits()) : nullptr;
}

uint32_t rzpImage_pixel(const rzpImage* image, int x, int y) {
    // A point outside the image gives 0, the same value as a transparent pixel.
    if (!image || x < 0 || y < 0 || x >= image->image.width() || y >= image->image.height()) return 0;
    return reinterpret_cast<const uint32_t*>(image->image.constScanLine(y))[x];
}

bool rzpImage_write_png(const rzpImage* image, const char* path) {
    if (!image || !path) return false;
    try {
        // The pixels are unpremultiplied for the file, and the path is read as UTF-8.
        return image->image.convertToFormat(QImage::Format_ARGB32).save(QString::fromUtf8(path), "PNG");
    } catch (...) {
        return false;
    }
}

namespace {

class OffscreenTarget final : public rzpDrawTarget {
  public:
    OffscreenTarget(int width, int height) : width_(width), height_(height) {}
    bool get_client_size(int* width, int* height) const override {
        if (width) *width = width_;
        if (height) *height = height_;
        return true;
    }
    bool present(const rzpImage* image) override {
        if (!image) return false;
        // The frame is copied, not shared: the drawer writes into its back buffer again at once.
        // A frame of the last one's size (every frame but a resize's) goes into the last one's
        // own words: a new block each frame costs an allocation and fresh pages every time.
        const QImage& from = image->image;
        try {
            // Reuse needs equal size, format and row length, so one memcpy of sizeInBytes fills
            // the old buffer exactly.
            if (!from.isNull() && last_.image.size() == from.size() &&
                last_.image.format() == from.format() && last_.image.bytesPerLine() == from.bytesPerLine()) {
                uchar* to = last_.image.bits(); // detached first if anyone shares it
                if (!to) return false;
                std::memcpy(to, from.constBits(), static_cast<size_t>(from.sizeInBytes()));
            } else {
                // A null frame copies to a null image, which the check below rejects.
                last_.image = from.copy();
            }
        } catch (...) {
            return false;
        }
        if (last_.image.isNull()) return false;
        // Counted only for a frame actually stored.
        count_++;
        return true;
    }
    // Points into the target; its contents change with the next present.
    const rzpImage* get_presented() const override { return last_.image.isNull() ? nullptr : &last_; }
    int get_present_count() const override { return count_; }
    bool resize(int width, int height) {
        // Zero sides are allowed; only the reported client size changes, and the last frame stays.
        if (width < 0 || height < 0 || width > max_side || height > max_side) return false;
        width_ = width;
        height_ = height;
        return true;
    }

  private:
    int width_;
    int height_;
    int count_ = 0;
    rzpImage last_;
};

} // namespace

rzpDrawTarget* rzpOffscreenTarget_create(int width, int height) {
    if (width < 0 || height < 0 || width > max_side || height > max_side) return nullptr;
    return new (std::nothrow) OffscreenTarget(width, height);
}

bool rzpOffscreenTarget_resize(rzpDrawTarget* target, int width, int height) {
    // target must come from rzpOffscreenTarget_create, since the cast does not check.
    return target && static_cast<OffscreenTarget*>(target)->resize(width, height);
}

void rzpOffscreenTarget_destroy(rzpDrawTarget* target) {
    delete static_cast<OffscreenTarget*>(target);
}
