#include "zip/zip_descriptor_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/descriptor.h"

namespace zip {

namespace {

FILE* Stream(voidpf stream) {
  return static_cast<FILE*>(stream);
}

voidpf ZCALLBACK OpenDuplicate(voidpf, const void* path, int mode) {
  const auto* file = static_cast<const CKitFile*>(path);
  platform::CDescriptor duplicate(fcntl(file->m_descriptor, F_DUPFD_CLOEXEC, 0));
  if (!duplicate) {
    return nullptr;
  }
  // The modes of the kit's own stdio functions: a new file is written only.
  const char* streamMode = (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ
                               ? "rb"
                           : (mode & ZLIB_FILEFUNC_MODE_CREATE) != 0 ? "wb"
                                                                     : "r+b";
  FILE* stream = fdopen(duplicate.Get(), streamMode);
  if (stream != nullptr) {
    duplicate.Release();  // the stream owns it now
  }
  file->m_stream = stream;
  return stream;
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  return static_cast<uLong>(std::fread(buffer, 1, size, Stream(stream)));
}

uLong ZCALLBACK WriteStream(voidpf, voidpf stream, const void* buffer, uLong size) {
  return static_cast<uLong>(std::fwrite(buffer, 1, size, Stream(stream)));
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) {
  const off_t position = ftello(Stream(stream));
  return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
               : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                  : SEEK_SET;
  return fseeko(Stream(stream), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

// Closing flushes what the stream still buffers, so a write that fails late fails here.
int ZCALLBACK CloseStream(voidpf, voidpf stream) {
  return std::fclose(Stream(stream));
}

int ZCALLBACK StreamError(voidpf, voidpf stream) {
  return std::ferror(Stream(stream));
}

}  // namespace

zlib_filefunc64_def DescriptorFileFunctions() {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenDuplicate;
  functions.zread_file = ReadStream;
  functions.zwrite_file = WriteStream;
  functions.ztell64_file = TellStream;
  functions.zseek64_file = SeekStream;
  functions.zclose_file = CloseStream;
  functions.zerror_file = StreamError;
  return functions;
}

}  // namespace zip
