// The optimiser tests build their models with the helpers of the model tests.
#include "core/model/model_fixture.cpp"
