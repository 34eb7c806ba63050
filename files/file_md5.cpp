#include "files/file_md5.h"

CFileMD5::CFileMD5(const std::string& path) : m_path(path) {
  m_file = platform::CFile::OpenForReading(path);
  if (!m_file) {
    return;
  }
  m_file->AdviseSequentialReading();
  auto size = m_file->Size();
  m_hash = platform::CMd5Hash::Create();
  if (!size || !m_hash) {
    Reset();
    return;
  }
  m_fileSize = *size;
  m_buffer = std::make_unique<char[]>(m_bufferSize);
  m_initialised = true;
}

bool CFileMD5::Step() {
  if (!m_initialised || m_done) {
    return false;
  }
  auto count = m_file->Read(m_buffer.get(), m_bufferSize);
  if (!count) {
    return false;
  }
  if (*count > 0) {
    m_bytesHashed += *count;
    return m_hash->Update(m_buffer.get(), *count);
  }
  auto digest = m_hash->Finish();
  if (!digest) {
    return false;
  }
  static constexpr char kHexDigits[] = "0123456789abcdef";
  for (unsigned char byte : *digest) {
    m_digest += kHexDigits[byte >> 4];
    m_digest += kHexDigits[byte & 0x0F];
  }
  m_done = true;
  return false;
}

void CFileMD5::Reset() {
  m_hash.reset();
  m_file.reset();
  m_buffer.reset();
  m_digest.clear();
  m_fileSize = 0;
  m_bytesHashed = 0;
  m_initialised = false;
  m_done = false;
}

std::string FsMd5File(const std::string& path) {
  CFileMD5 md5(path);
  if (!md5.m_initialised) {
    return "INIT_FALSE";
  }
  while (md5.Step()) {
  }
  std::string result = md5.m_done ? md5.Digest() : "CALC_FALSE";
  md5.Reset();
  return result;
}
