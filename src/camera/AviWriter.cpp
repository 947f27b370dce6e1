#include "camera/AviWriter.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "camera/AviFile.h"
#include "camera/NativePath.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

namespace {

constexpr int kKeyFrameInterval = 12;
constexpr uint32_t kXvid = MKTAG('X', 'V', 'I', 'D');

cv::Size evenSize(cv::Size size) { return {size.width & ~1, size.height & ~1}; }

// The frame size of an earlier recording that can be continued: an MPEG-4
// part 2 stream with at least one frame. Empty otherwise.
struct Earlier {
  AVFormatContext* in = nullptr;
  int stream = -1;
  cv::Size size;
  ~Earlier() {
    if (in) avformat_close_input(&in);
  }
  bool open(const QString& path) {
    if (avformat_open_input(&in, nativePath(path).c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(in, nullptr) < 0) return false;
    stream = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return false;
    const AVCodecParameters* par = in->streams[stream]->codecpar;
    if (par->codec_id != AV_CODEC_ID_MPEG4 || par->width <= 0 || par->height <= 0) return false;
    size = {par->width, par->height};
    return true;
  }
};

}  // namespace

struct AviWriter::Codec {
  AVCodecContext* enc = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::unique_ptr<AviFile> file;  // null once closed

  ~Codec() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
  }
};

AviWriter::AviWriter() : c_(std::make_unique<Codec>()) {}

AviWriter::~AviWriter() { close(); }

std::unique_ptr<AviWriter> AviWriter::open(const QString& path, cv::Size size,
                                           double framesPerSecond) {
  if (path.isEmpty() || evenSize(size).area() <= 0 || !(framesPerSecond > 0)) return nullptr;
  QString earlier;
  if (QFile::exists(path)) {
    // Set aside, so that a kill while it is copied leaves it whole.
    earlier = path + QStringLiteral(".earlier");
    QFile::remove(earlier);
    if (!QFile::rename(path, earlier)) earlier.clear();
  }
  std::unique_ptr<AviWriter> writer(new AviWriter);
  const bool ok = writer->start(path, size, framesPerSecond, earlier);
  if (!ok) {
    writer.reset();
    QFile::remove(path);
    if (!earlier.isEmpty()) QFile::rename(earlier, path);
    return nullptr;
  }
  if (!earlier.isEmpty()) QFile::remove(earlier);
  return writer;
}

bool AviWriter::start(const QString& path, cv::Size size, double framesPerSecond,
                      const QString& earlier) {
  Earlier before;
  const bool continuing = !earlier.isEmpty() && before.open(earlier);
  size_ = evenSize(continuing ? before.size : size);
  if (size_.area() <= 0) return false;

  Codec& c = *c_;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) return false;
  c.enc = avcodec_alloc_context3(codec);
  c.frame = av_frame_alloc();
  c.packet = av_packet_alloc();
  if (!c.enc || !c.frame || !c.packet) return false;

  const AVRational rate = av_d2q(framesPerSecond, 1000);
  if (rate.num <= 0 || rate.den <= 0) return false;
  c.enc->width = size_.width;
  c.enc->height = size_.height;
  c.enc->pix_fmt = AV_PIX_FMT_YUV420P;
  c.enc->time_base = av_inv_q(rate);
  c.enc->framerate = rate;
  c.enc->gop_size = kKeyFrameInterval;
  c.enc->max_b_frames = 0;
  // A target of two bits per pixel and frame, with as much tolerance again,
  // held to what the encoder's 32-bit fields take, so that a recording's size
  // on disk follows its frame size and rate. No quantiser below 3: at 1 and 2
  // the encoder has to clip large coefficients.
  const double bitsPerSecond = std::min(framesPerSecond * size_.area(), double(INT32_MAX / 2));
  c.enc->bit_rate = int64_t(std::min(2 * bitsPerSecond, double(INT32_MAX)));
  c.enc->bit_rate_tolerance = int(c.enc->bit_rate);
  c.enc->qmin = 3;
  c.enc->codec_tag = kXvid;
  c.enc->thread_count = 1;  // frame threads would hold frames back
  // No global header: every key frame carries the stream's headers, so the
  // video can be read from any key frame on, also after frames a full disk
  // did not take.
  if (avcodec_open2(c.enc, codec, nullptr) < 0) return false;

  c.frame->format = c.enc->pix_fmt;
  c.frame->width = size_.width;
  c.frame->height = size_.height;
  if (av_frame_get_buffer(c.frame, 0) < 0) return false;

  c.file = AviFile::create(path, size_.width, size_.height, uint32_t(rate.num), uint32_t(rate.den),
                           kXvid);
  if (!c.file) return false;
  if (continuing) {
    AVFormatContext* in = before.in;
    while (av_read_frame(in, c.packet) >= 0) {
      const bool usable = c.packet->stream_index == before.stream && c.packet->size > 0 &&
                          !(c.packet->flags & AV_PKT_FLAG_CORRUPT);
      const bool kept = !usable || c.file->append(c.packet->data, size_t(c.packet->size),
                                                  c.packet->flags & AV_PKT_FLAG_KEY);
      av_packet_unref(c.packet);
      if (!kept) return false;
    }
  }
  return true;
}

bool AviWriter::write(const cv::Mat& image) {
  try {
    return writeFrame(image);
  } catch (const cv::Exception&) {
    return false;
  }
}

bool AviWriter::writeFrame(const cv::Mat& image) {
  Codec& c = *c_;
  if (!c.file || image.empty() || image.depth() != CV_8U) return false;
  cv::Mat bgr;
  switch (image.channels()) {
    case 1:
      cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
      break;
    case 3:
      bgr = image;
      break;
    case 4:
      cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
      break;
    default:
      return false;
  }
  if (bgr.size() != size_) cv::resize(bgr, bgr, size_, 0, 0, cv::INTER_LINEAR);
  // I420 is the encoder's planar 4:2:0 layout: Y, then U, then V.
  cv::Mat yuv;
  cv::cvtColor(bgr, yuv, cv::COLOR_BGR2YUV_I420);
  if (av_frame_make_writable(c.frame) < 0) return false;
  const int w = size_.width;
  const int h = size_.height;
  const uint8_t* src = yuv.ptr<uint8_t>();
  const uint8_t* planes[3] = {src, src + w * h, src + w * h + (w / 2) * (h / 2)};
  const int strides[3] = {w, w / 2, w / 2};
  av_image_copy(c.frame->data, c.frame->linesize, planes, strides, AV_PIX_FMT_YUV420P, w, h);
  c.frame->pts = nextPts_++;
  // After a frame the disk did not take, the next one must not depend on it.
  c.frame->pict_type = keyFrameDue_ ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  if (avcodec_send_frame(c.enc, c.frame) < 0) return false;
  const bool stored = encode(false);
  keyFrameDue_ = !stored;
  return stored;
}

// Moves every packet the encoder has ready into the file.
bool AviWriter::encode(bool flush) {
  Codec& c = *c_;
  if (flush) avcodec_send_frame(c.enc, nullptr);
  bool stored = true;
  for (;;) {
    const int got = avcodec_receive_packet(c.enc, c.packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return stored;
    if (got < 0) return false;
    stored =
        c.file->append(c.packet->data, size_t(c.packet->size), c.packet->flags & AV_PKT_FLAG_KEY) &&
        stored;
    av_packet_unref(c.packet);
  }
}

int AviWriter::framesWritten() const { return c_->file ? c_->file->frames() : frames_; }

void AviWriter::close() {
  Codec& c = *c_;
  if (!c.file) return;
  encode(true);
  frames_ = c.file->frames();
  c.file->close();
  c.file.reset();
}
