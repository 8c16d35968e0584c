// The library's two exports: one HdlModel per placed part.
#include "model/hdl_model.h"

IMIXEDMODEL* VELMO_CDECL createmixedmodel(const char* device, void*) {
    try {
        return new HdlModel(device, true);
    } catch (...) {
        return nullptr;   // out of memory: the simulator gets no model
    }
}

void VELMO_CDECL deletemixedmodel(IMIXEDMODEL* model) {
    if (model == nullptr) return;
    velmo::Host* host = static_cast<HdlModel*>(model);
    delete host;
}
