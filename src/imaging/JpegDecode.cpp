#include "JpegDecode.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <utility>

#include <jpeglib.h>
// jerror.h after jpeglib.h: the message codes by name.
#include <jerror.h>

namespace {

const JOCTET EndMarker[2] = {0xFF, JPEG_EOI};

struct Decoder {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    jpeg_source_mgr Source{};
    std::jmp_buf Fail{};
    qsizetype FileSize = 0;
    const std::function<void(int)>* Progress = nullptr;
    int LastPercent = -1;
    bool HeaderRead = false;
    bool RanDry = false;            // the decoder asked for bytes past the end of the file
    bool DataStopped = false;       // scan data ended while a code still needed its bits
    bool DataDamaged = false;       // a code that no table holds, a lost restart marker, ...
    unsigned ScannedComponents = 0; // one bit per component index that a scan brought
    QImage Picture;
    QByteArray CmykRow;
};

Decoder& Of(j_common_ptr info) {
    return *static_cast<Decoder*>(info->client_data);
}

Decoder& Of(j_decompress_ptr info) {
    return *static_cast<Decoder*>(info->client_data);
}

[[noreturn]] void ErrorExit(j_common_ptr info) {
    std::longjmp(Of(info).Fail, 1);
}

// libjpeg's own reporter prints the first warning and counts the rest; the loader needs each
// of them by its code.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return; // trace output
    ++info->err->num_warnings;
    Decoder& d = Of(info);
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
        d.DataStopped = true;
        break;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        d.DataDamaged = true;
        break;
    default:
        // Stray bytes before a marker, an unknown JFIF revision, a bad colour profile: the
        // pixels are all there.
        break;
    }
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

// Past the end the decoder gets an end marker, as libjpeg's own sources give it; whether
// that cost any pixels is told by the warnings and the scans, not by the running dry.
boolean FillInput(j_decompress_ptr info) {
    Of(info).RanDry = true;
    info->src->next_input_byte = EndMarker;
    info->src->bytes_in_buffer = sizeof EndMarker;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* src = info->src;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        FillInput(info);
    }
    if (count > 0) {
        src->next_input_byte += count;
        src->bytes_in_buffer -= size_t(count);
    }
}

void TermSource(j_decompress_ptr) {}

// Progress is the share of the file the decoder has taken in: a single scan is decoded as it
// is read, a multi-scan picture is read whole before its rows come out.
void ReportProgress(Decoder& d) {
    if (!d.Progress || !*d.Progress || d.FileSize <= 0)
        return;
    const qsizetype left = d.RanDry ? 0 : qsizetype(d.Source.bytes_in_buffer);
    const int percent = int((d.FileSize - left) * 100 / d.FileSize);
    if (percent > d.LastPercent) {
        d.LastPercent = percent;
        (*d.Progress)(percent);
    }
}

void NoteScan(Decoder& d) {
    for (int i = 0; i < d.Info.comps_in_scan; ++i)
        d.ScannedComponents |= 1u << d.Info.cur_comp_info[i]->component_index;
}

// A sequential picture is whole when every component had its scan; a progressive one when
// every coefficient of every component reached its last bit.
bool ScansComplete(const Decoder& d) {
    const jpeg_decompress_struct& info = d.Info;
    if (!info.progressive_mode)
        return d.ScannedComponents == (1u << info.num_components) - 1;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0)
                return false;
    return true;
}

// CMYK as Adobe writes it (inverted), to RGB as Qt's reader makes it.
void CmykToRgb(const JSAMPLE* in, uchar* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        const int k = in[3];
        out[0] = uchar(k * in[0] / 255);
        out[1] = uchar(k * in[1] / 255);
        out[2] = uchar(k * in[2] / 255);
    }
}

// Reads every scan of a multi-scan picture into libjpeg's buffer and starts the output of the
// picture they make; false when they do not bring it whole.
bool ConsumeScans(Decoder& d) {
    int state = JPEG_REACHED_SOS;
    do {
        state = jpeg_consume_input(&d.Info);
        if (state == JPEG_REACHED_SOS)
            NoteScan(d);
        ReportProgress(d);
    } while (state != JPEG_REACHED_EOI && state != JPEG_SUSPENDED);
    if (!ScansComplete(d))
        return false;
    jpeg_start_output(&d.Info, d.Info.input_scan_number);
    return true;
}

// Every row into the bitmap; false when libjpeg stops short.
bool ReadRows(Decoder& d, bool cmyk) {
    j_decompress_ptr info = &d.Info;
    while (info->output_scanline < info->output_height) {
        const int y = int(info->output_scanline);
        JSAMPROW row = cmyk ? reinterpret_cast<JSAMPROW>(d.CmykRow.data()) : d.Picture.scanLine(y);
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
        if (cmyk)
            CmykToRgb(row, d.Picture.scanLine(y), d.Picture.width());
        ReportProgress(d);
    }
    return true;
}

// Every libjpeg call that can end in ErrorExit runs in here or in the two helpers above,
// under the jump set at the start of this one. Whatever is made on the way is gone by the
// end of its own statement, so the jump back skips no destructor; the decoder's state lives
// in `d`, outside.
TPictureVerdict Run(Decoder& d, QSize& size) {
    j_decompress_ptr info = &d.Info;
    if (setjmp(d.Fail)) {
        if (d.Errors.msg_code == JERR_OUT_OF_MEMORY)
            return TPictureVerdict::NoMemory;
        // libjpeg's way of saying that its buffers would pass max_memory_to_use.
        if (d.Errors.msg_code == JERR_NO_BACKING_STORE)
            return TPictureVerdict::DecoderTooLarge;
        if (d.Errors.msg_code == JERR_NO_SOI)
            return TPictureVerdict::NotThisFormat;
        if (d.RanDry)
            return TPictureVerdict::Incomplete;
        return d.HeaderRead ? TPictureVerdict::Damaged : TPictureVerdict::NotThisFormat;
    }
    jpeg_create_decompress(info);
    // Beyond this libjpeg would keep the rest in temporary files, which this build of it
    // refuses; it says so in jpeg_start_decompress, before it allocates the buffers.
    info->mem->max_memory_to_use = MaxJpegDecoderBytes;
    d.Source.init_source = InitSource;
    d.Source.fill_input_buffer = FillInput;
    d.Source.skip_input_data = SkipInput;
    d.Source.resync_to_restart = jpeg_resync_to_restart;
    d.Source.term_source = TermSource;
    info->src = &d.Source;

    jpeg_read_header(info, TRUE);
    d.HeaderRead = true;
    size = QSize(int(info->image_width), int(info->image_height));
    if (!PictureSizeAllowed(size))
        return TPictureVerdict::TooLarge;
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // A multi-scan picture is read whole into libjpeg's coefficient buffer in any case;
    // reading it scan by scan costs nothing more and shows which scans came.
    const bool multiScan = jpeg_has_multiple_scans(info);
    info->buffered_image = multiScan;
    NoteScan(d); // jpeg_read_header has read the first scan's header

    // Reads no scan data yet; the bitmap is made once libjpeg has taken its own buffers.
    jpeg_start_decompress(info);
    d.Picture = QImage(size, QImage::Format_RGB888);
    if (d.Picture.isNull())
        return TPictureVerdict::NoMemory;
    if (cmyk)
        d.CmykRow.resize(qsizetype(size.width()) * 4);

    if (multiScan && !ConsumeScans(d))
        return TPictureVerdict::Incomplete;
    if (!ReadRows(d, cmyk))
        return TPictureVerdict::Incomplete;
    if (multiScan)
        jpeg_finish_output(info);
    jpeg_finish_decompress(info);

    if (d.DataDamaged)
        return TPictureVerdict::Damaged;
    if (d.DataStopped)
        return TPictureVerdict::Incomplete;
    return TPictureVerdict::Whole;
}

} // namespace

TResult<QImage> DecodeJpeg(const QByteArray& bytes, const std::function<void(int)>& progress) {
    Decoder d;
    d.FileSize = bytes.size();
    d.Progress = &progress;
    d.Info.err = jpeg_std_error(&d.Errors);
    d.Errors.error_exit = ErrorExit;
    d.Errors.emit_message = EmitMessage;
    d.Errors.output_message = OutputMessage;
    d.Info.client_data = &d;
    d.Source.next_input_byte = reinterpret_cast<const JOCTET*>(bytes.constData());
    d.Source.bytes_in_buffer = size_t(bytes.size());

    TPictureCheck check;
    check.Verdict = Run(d, check.Size);
    jpeg_destroy_decompress(&d.Info);
    if (const TStatus whole = PictureStatus(check, "JPEG"); !whole)
        return whole;
    return std::move(d.Picture);
}
