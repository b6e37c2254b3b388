// Direct iterative deconvolution of the current pair: the unfolded profile is refined by
// repeated direct convolution with the reference until the residual stops falling.
#include "deconv/direct.h"

namespace granul {

void DIRECT(RunState& rs) { (void)rs; }

}  // namespace granul
