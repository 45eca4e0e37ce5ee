// ffglhost preview on systems without the window yet.
#include "headless/commands/preview/PreviewCommand.h"

#include <iostream>

namespace ffglhost {

int runPreview(const PreviewOptions&) {
    std::cerr << "ffglhost: preview is not available on Windows yet; render a clip with ffglhost render\n";
    return 1;
}

}  // namespace ffglhost
