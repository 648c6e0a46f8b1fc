// The cabinet backend on libgcab.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "KvCabBackend.h"
#include "KvErrors.h"

#ifdef KALVORA_HAVE_GCAB
#include <gio/gio.h>
#include <libgcab.h>
#endif

namespace kv {

#ifdef KALVORA_HAVE_GCAB
namespace {

// A unique_ptr deleter for GObject types: it drops the reference and ignores null, so a failed
// constructor call can be held safely.
template <class T>
struct GUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

// Members are destroyed in reverse order: the cabinet, then the input stream, then the file object
// it was opened from.
struct Loaded {
  GPtr<GFile> file;
  GPtr<GFileInputStream> in;
  GPtr<GCabCabinet> cab;
};

// Opens and parses the cabinet. GLib errors are discarded after being cleared: an unreadable file
// throws EKvReadError, and one the library cannot parse throws EKvInvalidCabFile.
void load(Loaded& l, const std::string& name) {
  l.file.reset(g_file_new_for_path(name.c_str()));
  GError* err = nullptr;
  l.in.reset(g_file_read(l.file.get(), nullptr, &err));
  if (!l.in) {
    g_clear_error(&err);
    throw EKvReadError();
  }
  l.cab.reset(gcab_cabinet_new());
  if (!gcab_cabinet_load(l.cab.get(), G_INPUT_STREAM(l.in.get()), nullptr, &err)) {
    g_clear_error(&err);
    throw EKvInvalidCabFile();
  }
}

// Visits files folder by folder in the library's order. List and extractInto both use this walk,
// so the positions one reports are the positions the other extracts. g_slist_free frees only the
// list cells, not the file objects.
template <class F>
void eachFile(GCabCabinet* cab, F f) {
  GPtrArray* folders = gcab_cabinet_get_folders(cab);
  for (guint i = 0; folders && i < folders->len; ++i) {
    GSList* files = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(folders, i)));
    for (GSList* l = files; l; l = l->next) f(GCAB_FILE(l->data));
    g_slist_free(files);
  }
}

// The entries to extract, found by the library's file object: its callbacks come in the order
// of the data, which need not be the order of the listing.
using Wanted = std::unordered_map<GCabFile*, std::string>;

// Called for each entry the library reaches. Returning FALSE skips an entry that is not wanted.
gboolean pickWanted(GCabFile* file, gpointer data) {
  auto* wanted = static_cast<Wanted*>(data);
  auto it = wanted->find(file);
  if (it == wanted->end()) return FALSE;
  // Whatever its stored name, the entry lands under a name of ours in our own folder.
  gcab_file_set_extract_name(file, it->second.c_str());
  return TRUE;
}

// Extracts the entries at the listing positions to folder/<position>; false when the pass failed.
bool extractInto(const std::string& cabinet, const std::vector<int>& indices, const std::string& folder) {
  // Indices outside the listing are dropped and duplicates collapse into one map entry, so the
  // caller learns of them only through a missing file. Only the library's overall success is
  // returned, and its error detail is discarded.
  Loaded l;
  load(l, cabinet);
  std::vector<GCabFile*> files;
  eachFile(l.cab.get(), [&](GCabFile* f) { files.push_back(f); });
  Wanted wanted;
  for (int i : indices)
    if (i >= 0 && size_t(i) < files.size()) wanted[files[size_t(i)]] = std::to_string(i);
  GPtr<GFile> d(g_file_new_for_path(folder.c_str()));
  GError* err = nullptr;
  bool ok = gcab_cabinet_extract_simple(l.cab.get(), d.get(), pickWanted, &wanted, nullptr, &err);
  g_clear_error(&err);
  // An empty entry owns no data, so the pass may not make its file.
  for (auto& [file, name] : wanted)
    if (gcab_file_get_size(file) == 0) {
      const std::string path = folder + "/" + name;
      // Opening in append mode creates the file when it is absent and leaves any written content
      // untouched.
      if (std::FILE* f = std::fopen(path.c_str(), "ab")) std::fclose(f);
    }
  return ok;
}

class GcabBackend : public KvCabBackend {
 public:
  std::vector<KvCabEntry> List(const std::string& cabinet) override {
    Loaded l;
    load(l, cabinet);
    std::vector<KvCabEntry> out;
    eachFile(l.cab.get(), [&](GCabFile* f) {
      KvCabEntry e;
      e.Name = gcab_file_get_name(f);
      e.Size = gcab_file_get_size(f);
      e.Attributes = gcab_file_get_attributes(f);
      if (GDateTime* dt = gcab_file_get_date_time(f)) {
        e.MTime = g_date_time_to_unix(dt);
        g_date_time_unref(dt);
      }
      out.push_back(e);
    });
    return out;
  }

  // Extracts into the target's folder under the index name, then renames the result to the target.
  // When the pass failed or left no file, a partial file is removed and EKvFDICopyError is thrown.
  void ExtractOne(const std::string& cabinet, int index, const std::string& targetFile) override {
    std::string dir = targetFile.substr(0, targetFile.find_last_of('/'));
    std::string got = dir + "/" + std::to_string(index);
    if (!extractInto(cabinet, {index}, dir) || ::access(got.c_str(), F_OK) != 0) {
      ::unlink(got.c_str());
      throw EKvFDICopyError();
    }
    if (got != targetFile && std::rename(got.c_str(), targetFile.c_str()) != 0) throw EKvFDICopyError();
  }

  bool ExtractEach(const std::string& cabinet, const std::vector<int>& indices, const std::string& folder) override {
    return extractInto(cabinet, indices, folder);
  }

  // LZX and any other method are refused with EKvFCIAddFileError before anything is opened. All
  // inputs go into one folder with one compression method. An input with a negative time keeps the
  // library's default date.
  void Write(const std::string& cabinet, const std::vector<KvCabInput>& files, int compression) override {
    if (compression != kCabNoCompression && compression != kCabMSZip) throw EKvFCIAddFileError();
    GPtr<GCabCabinet> cab(gcab_cabinet_new());
    GPtr<GCabFolder> folder(
        gcab_folder_new(compression == kCabMSZip ? GCAB_COMPRESSION_MSZIP : GCAB_COMPRESSION_NONE));
    GError* err = nullptr;
    for (const auto& in : files) {
      GPtr<GFile> gf(g_file_new_for_path(in.DiskFile.c_str()));
      GPtr<GCabFile> cf(gcab_file_new_with_file(in.StoredName.c_str(), gf.get()));
      if (in.MTime >= 0) {
        GDateTime* dt = g_date_time_new_from_unix_utc(in.MTime);
        gcab_file_set_date_time(cf.get(), dt);
        g_date_time_unref(dt);
      }
      if (!gcab_folder_add_file(folder.get(), cf.get(), FALSE, nullptr, &err)) {
        g_clear_error(&err);
        throw EKvFCIAddFileError();
      }
    }
    if (!gcab_cabinet_add_folder(cab.get(), folder.get(), &err)) {
      g_clear_error(&err);
      throw EKvFCICreateError();
    }
    GPtr<GFile> out(g_file_new_for_path(cabinet.c_str()));
    // g_file_replace overwrites an existing file at that path.
    GPtr<GFileOutputStream> os(g_file_replace(out.get(), nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &err));
    if (!os) {
      g_clear_error(&err);
      throw EKvFCIFileOpenError();
    }
    bool ok = gcab_cabinet_write_simple(cab.get(), G_OUTPUT_STREAM(os.get()), nullptr, nullptr, nullptr, &err);
    g_clear_error(&err);
    // Closing is attempted even after a failed write, so the stream is released; a write failure
    // is reported before a close failure.
    bool closed = g_output_stream_close(G_OUTPUT_STREAM(os.get()), nullptr, &err);
    g_clear_error(&err);
    if (!ok) throw EKvFCIFileWriteError();
    if (!closed) throw EKvFCIFileCloseError();
  }
};

// One instance for the whole program, built on first use.
GcabBackend& gcabBackend() {
  static GcabBackend b;
  return b;
}

}  // namespace
#endif

// Fallback for backends without a pass of their own: one ExtractOne per index, continuing past
// failures so that every entry that can be extracted still lands in the folder.
bool KvCabBackend::ExtractEach(const std::string& cabinet, const std::vector<int>& indices, const std::string& folder) {
  bool ok = true;
  for (int i : indices) {
    try {
      ExtractOne(cabinet, i, folder + "/" + std::to_string(i));
    } catch (const std::exception&) {
      ok = false;
    }
  }
  return ok;
}

namespace {
// Once set, chosen is returned as it is, even when null, so a test can pretend no backend exists.
bool replaced = false;
KvCabBackend* chosen = nullptr;
}  // namespace

KvCabBackend* KvCabinetBackend() {
  if (replaced) return chosen;
#ifdef KALVORA_HAVE_GCAB
  return &gcabBackend();
#else
  return nullptr;
#endif
}

// Only the flag is cleared; the stored pointer is ignored from then on.
void KvUseDefaultCabinetBackend() { replaced = false; }

void KvSetCabinetBackend(KvCabBackend* backend) {
  replaced = true;
  chosen = backend;
}

}  // namespace kv
