#include "downloader/progress_bar_model.h"

#include <algorithm>

void CProgressBarModel::SetRange(std::int64_t upper) {
  m_upper = std::max<std::int64_t>(upper, 0);
  SetPosition(m_position);
}

void CProgressBarModel::SetPosition(std::int64_t position) {
  m_position = std::clamp<std::int64_t>(position, 0, m_upper);
}
