// GTK 3.24's -gtk-recolor() image makes a new icon info on every style
// compute, so each check box decodes the theme's check and radio marks again.
// No upstream report found. Measured in GTK 3.24.38 and 3.24.49 (132 decodes
// up to the window's first map); 3.24.52 still makes the icon infos but
// decodes each mark once (3 decodes), and GTK 4 loads such an image once.

// Only the CMake build of the executable defines DRENLOW_THEME_IMAGE_MEMO;
// the single-file listing leaves the memo out. Built with the listing's own
// command there is no GTK to serve; built with GTK's flags added it would
// take the start-up from 1,374 M instructions to the first map to 796 M,
// as in the executable, but it replaces two of gdk-pixbuf's functions for the
// whole process, which a program built by hand from one file should not do
// unasked (-DDRENLOW_THEME_IMAGE_MEMO does it).
#ifdef DRENLOW_THEME_IMAGE_MEMO

#include "desktop/startup/ThemeImageMemo.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>

extern "C" GdkPixbuf* gdk_pixbuf_new_from_stream(GInputStream* stream, GCancellable* cancellable,
                                                 GError** error);
extern "C" GdkPixbuf* gdk_pixbuf_new_from_stream_at_scale(GInputStream* stream, gint width,
                                                          gint height,
                                                          gboolean preserveAspectRatio,
                                                          GCancellable* cancellable,
                                                          GError** error);

// Only GTK decodes the same images again and again; any other caller, the
// program itself included, gets gdk-pixbuf's decode as it asks. The memo's
// own tests name a library of theirs here.
#ifndef DRENLOW_THEME_IMAGE_MEMO_CALLER
#define DRENLOW_THEME_IMAGE_MEMO_CALLER "libgtk-3.so.0"
#endif

namespace
{
using FromStream = GdkPixbuf* (*)(GInputStream*, GCancellable*, GError**);
using FromStreamAtScale = GdkPixbuf* (*)(GInputStream*, gint, gint, gboolean, GCancellable*,
                                         GError**);

// A theme's mark, wrapped for recolouring, is a few KiB; a longer stream is
// decoded as it comes.
constexpr gsize kMaxStreamBytes = 64 * 1024;
// A mark at twice the scale is 32 x 32 at most; a larger image (a small SVG
// asked for at a large size) is not kept.
constexpr gsize kMaxImageBytes = 64 * 64 * 4;
// A theme has a handful of marks; beyond this many the least recently used
// goes.
constexpr int kMaxEntries = 16;

// What a decode was asked for, besides the stream.
struct Request
{
    bool atScale;
    gint width;
    gint height;
    gboolean preserveAspectRatio;
};

struct Entry
{
    GBytes* content;
    guint hash;
    Request request;
    // Never handed out: each caller gets a copy of its own.
    GdkPixbuf* image;
};

struct Memo
{
    // Static storage: a GMutex there needs no initialisation.
    GMutex lock;
    // Most recently used first.
    Entry entries[kMaxEntries];
    int count;
    unsigned long calls;
    unsigned long served;
};
Memo g_memo;

struct Loaders
{
    FromStream fromStream;
    FromStreamAtScale atScale;
    // Where the fault is known, and so the memo right.
    bool active;
    // The addresses the served library is mapped at: a call returning into
    // them is its.
    std::uintptr_t callerBegin;
    std::uintptr_t callerEnd;
};

int FindMapping(dl_phdr_info* info, size_t, void* data)
{
    const auto* map = static_cast<const link_map*>(static_cast<void**>(data)[0]);
    if (info->dlpi_addr != map->l_addr || std::strcmp(info->dlpi_name, map->l_name) != 0)
        return 0;
    Loaders& found = *static_cast<Loaders*>(static_cast<void**>(data)[1]);
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t end = begin + segment.p_memsz;
        if (found.callerBegin == 0 || begin < found.callerBegin)
            found.callerBegin = begin;
        if (end > found.callerEnd)
            found.callerEnd = end;
    }
    return 1;
}

// Where the served library is mapped; nothing when it is not loaded.
void FindCaller(Loaders& found)
{
    found.callerBegin = 0;
    found.callerEnd = 0;
    void* handle = dlopen(DRENLOW_THEME_IMAGE_MEMO_CALLER, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return;
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr)
    {
        void* data[] = {map, &found};
        dl_iterate_phdr(FindMapping, data);
    }
    // The program links it, so it stays loaded.
    dlclose(handle);
}

const Loaders& RealLoaders()
{
    static const Loaders loaders = [] {
        Loaders found;
        // The executable comes first in the search, so the next definitions
        // are gdk-pixbuf's own, loaded in any program linked to GTK.
        found.fromStream =
            reinterpret_cast<FromStream>(dlsym(RTLD_NEXT, "gdk_pixbuf_new_from_stream"));
        found.atScale = reinterpret_cast<FromStreamAtScale>(
            dlsym(RTLD_NEXT, "gdk_pixbuf_new_from_stream_at_scale"));
        // The running libraries' versions, not the ones built against: the
        // releases in which the re-decoding is measured (Debian 12 and 13),
        // and in which the memo's images are measured equal to gdk-pixbuf's
        // own. On any other the decodes go to gdk-pixbuf as they come; GTK
        // 3.24.52 with gdk-pixbuf 2.44.8 (Debian testing) has no re-decoding
        // to spare.
        found.active = found.fromStream != nullptr && found.atScale != nullptr &&
                       gtk_get_major_version() == 3 && gtk_get_minor_version() == 24 &&
                       gtk_get_micro_version() >= 38 && gtk_get_micro_version() <= 49 &&
                       gdk_pixbuf_major_version == 2 && gdk_pixbuf_minor_version == 42 &&
                       gdk_pixbuf_micro_version >= 10 && gdk_pixbuf_micro_version <= 12;
        FindCaller(found);
        return found;
    }();
    return loaders;
}

GdkPixbuf* DecodeAsGiven(GInputStream* stream, const Request& request, GCancellable* cancellable,
                         GError** error)
{
    const Loaders& real = RealLoaders();
    // Only a program that does not load gdk-pixbuf lacks them, and GTK's
    // calls cannot come from one; any other caller is told, not crashed.
    if (real.fromStream == nullptr || real.atScale == nullptr)
    {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                            "gdk-pixbuf's stream decoders are not loaded");
        return nullptr;
    }
    if (request.atScale)
        return real.atScale(stream, request.width, request.height, request.preserveAspectRatio,
                            cancellable, error);
    return real.fromStream(stream, cancellable, error);
}

// The caller's own image: the pixels and the options the loader set.
GdkPixbuf* CopyOf(GdkPixbuf* image)
{
    GdkPixbuf* copy = gdk_pixbuf_copy(image);
    if (copy != nullptr)
        gdk_pixbuf_copy_options(image, copy);
    return copy;
}

bool SameRequest(const Request& a, const Request& b)
{
    return a.atScale == b.atScale && a.width == b.width && a.height == b.height &&
           (a.preserveAspectRatio != FALSE) == (b.preserveAspectRatio != FALSE);
}

// Under the lock: the entry's place, or -1.
int Find(GBytes* content, guint hash, const Request& request)
{
    for (int i = 0; i < g_memo.count; ++i)
    {
        const Entry& entry = g_memo.entries[i];
        if (entry.hash == hash && SameRequest(entry.request, request) &&
            g_bytes_equal(entry.content, content))
            return i;
    }
    return -1;
}

// Under the lock: puts the entry at `at` first.
void MoveToFront(int at)
{
    const Entry entry = g_memo.entries[at];
    std::memmove(&g_memo.entries[1], &g_memo.entries[0], sizeof(Entry) * static_cast<gsize>(at));
    g_memo.entries[0] = entry;
}

// Under the lock.
void Keep(GBytes* content, guint hash, const Request& request, GdkPixbuf* image)
{
    if (g_memo.count == kMaxEntries)
    {
        Entry& last = g_memo.entries[kMaxEntries - 1];
        g_bytes_unref(last.content);
        g_object_unref(last.image);
        --g_memo.count;
    }
    g_memo.entries[g_memo.count] = Entry{g_bytes_ref(content), hash, request, image};
    MoveToFront(g_memo.count);
    ++g_memo.count;
}

// The rest of the stream, which is left at its end; nullptr, with the
// stream where it was, when it is longer than the memo takes or cannot be
// read as a whole.
GBytes* ReadRest(GInputStream* stream)
{
    GSeekable* seekable = G_SEEKABLE(stream);
    const goffset start = g_seekable_tell(seekable);
    if (!g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr))
        return nullptr;
    const goffset length = g_seekable_tell(seekable) - start;
    if (!g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr))
        return nullptr;
    if (length <= 0 || static_cast<guint64>(length) > kMaxStreamBytes)
        return nullptr;
    const gsize size = static_cast<gsize>(length);
    guchar* data = static_cast<guchar*>(g_malloc(size));
    gsize got = 0;
    if (!g_input_stream_read_all(stream, data, size, &got, nullptr, nullptr) || got != size)
    {
        g_free(data);
        g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr);
        return nullptr;
    }
    return g_bytes_new_take(data, size);
}

// `returnTo` is where the decoder called returns to, in its caller's code.
GdkPixbuf* Decode(GInputStream* stream, const Request& request, GCancellable* cancellable,
                  GError** error, const void* returnTo)
{
    const Loaders& real = RealLoaders();
    const auto site = reinterpret_cast<std::uintptr_t>(returnTo);
    g_mutex_lock(&g_memo.lock);
    ++g_memo.calls;
    g_mutex_unlock(&g_memo.lock);

    // Only a plain memory stream: a subclass may read otherwise, and only
    // there is reading the content cheap and free of side effects. Arguments
    // gdk-pixbuf refuses, and a cancellable, are its own to handle.
    const bool memoisable =
        real.active && site >= real.callerBegin && site < real.callerEnd && stream != nullptr &&
        G_TYPE_FROM_INSTANCE(stream) == G_TYPE_MEMORY_INPUT_STREAM && cancellable == nullptr &&
        (error == nullptr || *error == nullptr) &&
        (!request.atScale || ((request.width > 0 || request.width == -1) &&
                              (request.height > 0 || request.height == -1)));
    GBytes* content = memoisable ? ReadRest(stream) : nullptr;
    if (content == nullptr)
        return DecodeAsGiven(stream, request, cancellable, error);

    const guint hash = g_bytes_hash(content);
    GdkPixbuf* image = nullptr;
    g_mutex_lock(&g_memo.lock);
    const int at = Find(content, hash, request);
    if (at >= 0)
    {
        MoveToFront(at);
        image = CopyOf(g_memo.entries[0].image);
        if (image != nullptr)
            ++g_memo.served;
    }
    g_mutex_unlock(&g_memo.lock);
    if (image != nullptr)
    {
        // The stream is at its end, as gdk-pixbuf leaves it after a decode.
        g_bytes_unref(content);
        return image;
    }

    // From where the caller's stream stood, so that its state and any error
    // are gdk-pixbuf's own.
    // A memory stream seeks anywhere within its content.
    g_seekable_seek(G_SEEKABLE(stream), -static_cast<goffset>(g_bytes_get_size(content)),
                    G_SEEK_CUR, nullptr, nullptr);
    image = DecodeAsGiven(stream, request, cancellable, error);
    if (image != nullptr && gdk_pixbuf_get_byte_length(image) <= kMaxImageBytes)
    {
        GdkPixbuf* kept = CopyOf(image);
        g_mutex_lock(&g_memo.lock);
        // Another thread may have decoded the same meanwhile.
        if (kept != nullptr && Find(content, hash, request) < 0)
        {
            Keep(content, hash, request, kept);
            kept = nullptr;
        }
        g_mutex_unlock(&g_memo.lock);
        if (kept != nullptr)
            g_object_unref(kept);
    }
    g_bytes_unref(content);
    return image;
}
} // namespace

// The executable defines gdk-pixbuf's two stream decoders, so GTK's calls
// bind here first and gdk-pixbuf's own are the next definition. A memory
// stream whose whole content and requested size were decoded before gets a
// copy of that image when GTK asks; anything else goes to gdk-pixbuf
// untouched.
extern "C" G_MODULE_EXPORT GdkPixbuf* gdk_pixbuf_new_from_stream(GInputStream* stream,
                                                                 GCancellable* cancellable,
                                                                 GError** error)
{
    return Decode(stream, Request{false, -1, -1, FALSE}, cancellable, error,
                  __builtin_return_address(0));
}

extern "C" G_MODULE_EXPORT GdkPixbuf* gdk_pixbuf_new_from_stream_at_scale(
    GInputStream* stream, gint width, gint height, gboolean preserveAspectRatio,
    GCancellable* cancellable, GError** error)
{
    return Decode(stream, Request{true, width, height, preserveAspectRatio}, cancellable, error,
                  __builtin_return_address(0));
}

extern "C" G_MODULE_EXPORT void DrenlowThemeImageMemoCounts(ThemeImageMemoCounts* counts)
{
    g_mutex_lock(&g_memo.lock);
    counts->calls = g_memo.calls;
    counts->served = g_memo.served;
    counts->entries = static_cast<unsigned long>(g_memo.count);
    counts->bytes = 0;
    for (int i = 0; i < g_memo.count; ++i)
        counts->bytes += g_bytes_get_size(g_memo.entries[i].content) +
                         gdk_pixbuf_get_byte_length(g_memo.entries[i].image);
    g_mutex_unlock(&g_memo.lock);
}

#endif
