/*
 * Writes an uncompressed AVI file, either as plain AVI or in the OpenDML form split into RIFF
 * segments. Calls must run in order: open, any mix of writeVideo and writeAudio, then finish, or
 * abandon instead of finish. open estimates the final size to pick the form and writes a
 * provisional header. writeChunk appends chunks and records them per segment and, for the first
 * segment, for idx1. closeSegment writes the segment's indexes and patches its size fields. finish
 * closes the last segment and rewrites the header in place with the final counts.
 */
#include "AviRiff.h"

#include <algorithm>

namespace avi {

namespace {

// Little-endian byte builder; tag appends exactly four characters.
class Bytes {
 public:
  QByteArray b;
  void tag(const char* t) { b.append(t, 4); }
  void u8(uint8_t v) { b.append(char(v)); }
  // Low byte first: u16(0x1234) appends 34 12.
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  void zeros(int n) { b.append(n, '\0'); }
};

// Indexed by stream number: 0 is video, 1 is audio.
const char* kChunkId[2] = {"00db", "01wb"};

// Saturates to the uint32 range: -5 gives 0, 5000000000 gives UINT32_MAX.
uint32_t Clamp32(int64_t v) { return v < 0 ? 0 : v > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(v); }

}  // namespace

// Rows are rounded up to a multiple of 4 bytes: width 3 gives (72+31)/32*4 = 12 bytes per row.
int64_t FrameBytes(int width, int height) { return (int64_t(width) * 24 + 31) / 32 * 4 * int64_t(height); }

Muxer::~Muxer() { abandon(); }

bool Muxer::put(const QByteArray& b) { return file_.write(b) == b.size(); }

// Restores the write position so later appends go on at the end; if a seek or write fails, the
// position is left wherever it stopped.
bool Muxer::patch32(int64_t pos, uint32_t v) {
  const int64_t back = file_.pos();
  Bytes b;
  b.u32(v);
  return file_.seek(pos) && put(b.b) && file_.seek(back);
}

namespace {

// A "LIST" chunk around its type and contents.
void AppendList(Bytes& to, const Bytes& list) {
  to.tag("LIST");
  // The size counts the list's type and contents, not this 8-byte head.
  to.u32(uint32_t(list.b.size()));
  to.b += list.b;
}

// The start of a stream list: its "strh" with no handler (uncompressed), no flags, priority,
// language or initial frames, starting at 0, of default quality, and the frame rectangle.
void StreamHeader(Bytes& s, const char* type, uint32_t scale, uint32_t rate, uint32_t length, uint32_t buffer,
                  uint32_t sampleSize, uint16_t width, uint16_t height) {
  s.tag("strl");
  s.tag("strh");
  // 56 bytes is the total of the strh fields that follow, down to the frame rectangle.
  s.u32(56);
  s.tag(type);
  s.u32(0);
  s.u32(0);
  s.u16(0);
  s.u16(0);
  s.u32(0);
  s.u32(scale);
  s.u32(rate);
  s.u32(0);
  s.u32(length);
  s.u32(buffer);
  s.u32(0xFFFFFFFFu);
  s.u32(sampleSize);
  s.u16(0);
  s.u16(0);
  s.u16(width);
  s.u16(height);
}

}  // namespace

QByteArray Muxer::mainHeader() const {
  const int64_t frameBytes = FrameBytes(video_.width, video_.height);
  Bytes l;
  l.tag("avih");
  l.u32(56);
  // Microseconds per frame: 40 ms gives 40000.
  l.u32(Clamp32(int64_t(video_.frameTimeMs) * 1000));
  // Video bytes per second; max guards against a zero frame time. Example: 1000-byte frames at 40
  // ms give 25000 + 1.
  const int64_t videoRate = frameBytes * 1000 / std::max(1, video_.frameTimeMs) + 1;
  l.u32(Clamp32(videoRate + (hasAudio_ ? audio_.avgBytesPerSec : 0)));
  l.u32(0);
  l.u32(0x10u | (hasAudio_ ? 0x100u : 0u) | (odml_ ? 0x800u : 0u));  // index, interleaved, trusted chunk types
  // Under OpenDML the total frame count goes into dmlh, and avih counts only the first segment's
  // frames; firstFrames_ stays zero until closeSegment runs.
  l.u32(Clamp32(odml_ ? firstFrames_ : video_.frameCount));
  l.u32(0);
  l.u32(hasAudio_ ? 2u : 1u);
  // Suggested buffer: the largest chunk plus its 8-byte chunk head.
  l.u32(Clamp32(std::max<int64_t>(frameBytes, maxAudioChunk_) + 8));
  l.u32(uint32_t(video_.width));
  l.u32(uint32_t(video_.height));
  l.zeros(16);
  return l.b;
}

QByteArray Muxer::superIndex(int stream) const {
  Bytes s;
  s.tag("indx");
  // A fixed capacity keeps the header's size the same at open and at finish; slots not yet used
  // are zeroed. Each entry is 16 bytes, which is the 4 longs given next.
  s.u32(uint32_t(24 + 16 * superCapacity_));
  s.u16(4);
  s.u8(0);
  s.u8(0);  // an index of indexes
  s.u32(uint32_t(super_[stream].size()));
  s.tag(kChunkId[stream]);
  s.zeros(12);
  for (int i = 0; i < superCapacity_; ++i) {
    if (i < int(super_[stream].size())) {
      const SuperEntry& e = super_[stream][size_t(i)];
      s.u64(uint64_t(e.pos));
      s.u32(e.size);
      s.u32(e.duration);
    } else {
      s.zeros(16);
    }
  }
  return s.b;
}

QByteArray Muxer::videoStreamList() const {
  const int64_t frameBytes = FrameBytes(video_.width, video_.height);
  Bytes s;
  StreamHeader(s, "vids", uint32_t(video_.frameTimeMs), 1000, Clamp32(video_.frameCount), Clamp32(frameBytes), 0,
               uint16_t(video_.width), uint16_t(video_.height));
  s.tag("strf");
  s.u32(40);
  s.u32(40);
  s.u32(uint32_t(video_.width));
  s.u32(uint32_t(video_.height));  // positive: rows bottom-up
  s.u16(1);
  s.u16(24);
  s.u32(0);
  s.u32(Clamp32(frameBytes));
  s.zeros(16);
  if (odml_) s.b += superIndex(0);
  return s.b;
}

QByteArray Muxer::audioStreamList() const {
  Bytes s;
  // One audio unit is one block, so the length is in blocks: 400000 bytes with blockAlign 4 give
  // 100000.
  StreamHeader(s, "auds", audio_.blockAlign, audio_.avgBytesPerSec, Clamp32(audio_.dataBytes / audio_.blockAlign),
               maxAudioChunk_, audio_.blockAlign, 0, 0);
  s.tag("strf");
  s.u32(uint32_t(audio_.waveFormat.size()));
  s.b += audio_.waveFormat;
  // The strf body is padded to an even size.
  if (audio_.waveFormat.size() & 1) s.u8(0);
  if (odml_) s.b += superIndex(1);
  return s.b;
}

QByteArray Muxer::odmlList() const {
  Bytes s;
  s.tag("odml");
  s.tag("dmlh");
  // The dmlh body is 248 bytes: the total frame count, then zeros.
  s.u32(248);
  s.u32(Clamp32(video_.frameCount));
  s.zeros(244);
  return s.b;
}

// The size fields, frame counts and super index entries are zero at open and are filled in by
// closeSegment, so finish can rebuild this at the same size.
QByteArray Muxer::header() const {
  // hdrl is built apart so its size is known.
  Bytes l;
  l.tag("hdrl");
  l.b += mainHeader();
  Bytes part;
  part.b = videoStreamList();
  AppendList(l, part);
  if (hasAudio_) {
    part.b = audioStreamList();
    AppendList(l, part);
  }
  if (odml_) {
    part.b = odmlList();
    AppendList(l, part);
  }
  Bytes h;
  h.tag("RIFF");
  h.u32(firstRiffSize_);
  h.tag("AVI ");
  AppendList(h, l);
  h.tag("LIST");
  h.u32(firstMoviSize_);
  h.tag("movi");
  return h.b;
}

bool Muxer::open(const QString& path, const VideoFormat& video, const AudioFormat* audio, int64_t segmentLimit) {
  video_ = video;
  // Audio is kept only when both blockAlign and the byte rate are positive; otherwise the file is
  // video only.
  hasAudio_ = audio && audio->blockAlign > 0 && audio->avgBytesPerSec > 0;
  if (hasAudio_) audio_ = *audio;
  limit_ = segmentLimit > 0 ? segmentLimit : kSegmentLimit;
  const int64_t frameBytes = FrameBytes(video.width, video.height);
  const int64_t audioChunks = hasAudio_ ? audio_.dataBytes / audio_.avgBytesPerSec + video.frameCount + 2 : 0;
  // 64 KiB for headers, each frame plus its 8-byte head, and 32 bytes per frame and 40 per audio
  // chunk for chunk heads and index entries.
  const int64_t estimate =
      65536 + video.frameCount * (frameBytes + 8 + 32) + (hasAudio_ ? audio_.dataBytes : 0) + audioChunks * 40;
  odml_ = estimate > limit_;
  // Segments expected at half the limit each, plus 8, clamped to 32..1048576: 5 GiB at a 1 GiB
  // limit gives 18, so 32.
  superCapacity_ = odml_ ? int(std::clamp<int64_t>(estimate / std::max<int64_t>(1, limit_ / 2) + 8, 32, 1 << 20)) : 0;
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray h = header();
  headerSize_ = h.size();
  if (!put(h)) return false;
  segStart_ = 0;
  // The header ends with the "movi" type.
  moviTag_ = headerSize_ - 4;
  segments_ = 0;
  return true;
}

bool Muxer::writeChunk(int stream, const char* data, int64_t size) {
  if (!file_.isOpen() || size < 0 || size > int64_t(INT32_MAX)) return false;
  const int64_t padded = size + (size & 1);
  // A segment is rolled only when it already holds a chunk, so even a chunk larger than the limit
  // lands in some segment.
  if (odml_ && (!seg_[0].empty() || !seg_[1].empty())) {
    int64_t reserve = 0;
    // Room for each stream's ix index: its 32-byte head and 8 bytes per entry, counting the chunk
    // about to be added.
    for (int s = 0; s < 2; ++s) reserve += 32 + 8 * int64_t(seg_[s].size() + 1);
    // The first segment must also fit idx1: an 8-byte head and 16 bytes per entry.
    if (segments_ == 0) reserve += 8 + 16 * int64_t(idx1_.size() + 1);
    if (file_.pos() + 8 + padded + reserve - segStart_ > limit_) {
      if (!closeSegment() || !startSegment()) return false;
    }
  }
  const int64_t pos = file_.pos();
  Bytes h;
  h.tag(kChunkId[stream]);
  // The size field holds the unpadded size; the pad byte follows separately.
  h.u32(uint32_t(size));
  if (!put(h.b) || file_.write(data, size) != size) return false;
  if ((size & 1) && !file_.putChar('\0')) return false;
  seg_[stream].push_back({pos, uint32_t(size)});
  // idx1 covers only the first segment.
  if (segments_ == 0) idx1_.push_back({stream, pos, uint32_t(size)});
  return true;
}

bool Muxer::writeVideo(const char* data, int64_t size) {
  if (!writeChunk(0, data, size)) return false;
  ++framesWritten_;
  return true;
}

bool Muxer::writeAudio(const char* data, int64_t size) {
  if (!hasAudio_ || !writeChunk(1, data, size)) return false;
  audioWritten_ += size;
  // Read by the headers rebuilt in finish; the cast holds because writeChunk limits size to
  // INT32_MAX.
  maxAudioChunk_ = std::max(maxAudioChunk_, uint32_t(size));
  return true;
}

bool Muxer::closeSegment() {
  if (odml_) {
    for (int s = 0; s < 2; ++s) {
      if (seg_[s].empty()) continue;
      const int64_t ixPos = file_.pos();
      const uint32_t cb = uint32_t(24 + 8 * seg_[s].size());
      Bytes ix;
      ix.tag(s == 0 ? "ix00" : "ix01");
      ix.u32(cb);
      ix.u16(2);
      ix.u8(0);
      ix.u8(1);  // an index of chunks
      ix.u32(uint32_t(seg_[s].size()));
      ix.tag(kChunkId[s]);
      // Entry offsets are relative to the "movi" tag and point at chunk data: with movi at 2000
      // and a chunk at 2004, the offset is 12.
      ix.u64(uint64_t(moviTag_));
      ix.u32(0);
      int64_t bytes = 0;
      for (const Entry& e : seg_[s]) {
        ix.u32(uint32_t(e.pos + 8 - moviTag_));
        ix.u32(e.size);  // every chunk a key frame: bit 31 clear
        bytes += e.size;
      }
      if (!put(ix.b)) return false;
      // Duration is counted in frames for video and in blocks for audio: 88200 bytes with
      // blockAlign 4 give 22050.
      const uint32_t duration = s == 0 ? uint32_t(seg_[s].size()) : Clamp32(bytes / audio_.blockAlign);
      super_[s].push_back({ixPos, 8 + cb, duration});
      // The indx space is fixed at open, so more segments than superCapacity_ fail the write.
      if (int(super_[s].size()) > superCapacity_) return false;
    }
  }
  const int64_t moviEnd = file_.pos();
  // Measured from the "movi" type, so the ix indexes just written are included.
  const uint32_t moviSize = Clamp32(moviEnd - moviTag_);
  if (!patch32(moviTag_ - 4, moviSize)) return false;
  if (segments_ == 0) {
    firstMoviSize_ = moviSize;
    firstFrames_ = int64_t(seg_[0].size());
    Bytes idx;
    idx.tag("idx1");
    idx.u32(uint32_t(16 * idx1_.size()));
    for (const Idx1Entry& e : idx1_) {
      idx.tag(kChunkId[e.stream]);
      idx.u32(0x10);  // key frame
      // idx1 offsets point at the chunk head: movi at 2000 and a chunk at 2004 give 4.
      idx.u32(uint32_t(e.pos - moviTag_));
      idx.u32(e.size);
    }
    if (!put(idx.b)) return false;
    // Later segments never add to idx1, so its memory is released.
    idx1_.clear();
    idx1_.shrink_to_fit();
  }
  // The RIFF size excludes the 8-byte "RIFF" and size head.
  const uint32_t riffSize = Clamp32(file_.pos() - segStart_ - 8);
  if (segments_ == 0) firstRiffSize_ = riffSize;
  if (!patch32(segStart_ + 4, riffSize)) return false;
  seg_[0].clear();
  seg_[1].clear();
  return true;
}

bool Muxer::startSegment() {
  segStart_ = file_.pos();
  Bytes h;
  h.tag("RIFF");
  // Both size fields are zero here and are patched by closeSegment.
  h.u32(0);
  h.tag("AVIX");
  h.tag("LIST");
  h.u32(0);
  h.tag("movi");
  // "RIFF", size, "AVIX", "LIST" and size take 20 bytes before "movi".
  moviTag_ = segStart_ + 20;
  ++segments_;
  return put(h.b);
}

bool Muxer::finish() {
  if (!file_.isOpen()) return false;
  if (!closeSegment()) return false;
  const QByteArray h = header();
  // The rebuilt header must match the size written at open, or it would overwrite the first
  // chunks.
  if (h.size() != headerSize_ || !file_.seek(0) || !put(h)) return false;
  if (!file_.flush()) return false;
  file_.close();
  return file_.error() == QFileDevice::NoError;
}

void Muxer::abandon() {
  if (file_.isOpen()) file_.close();
}

}  // namespace avi
