#include "downloader/progress_bar_model.h"

#include <algorithm>

void CProgressBarModel::SetRange(std::int64_t upper) {
  m_upper = static_cast<int>(static_cast<std::uint64_t>(upper) & 0xFFFF);
  SetPosition(m_position);
}

void CProgressBarModel::SetPosition(std::int64_t position) {
  m_position = static_cast<int>(std::clamp<std::int64_t>(position, 0, m_upper));
}
