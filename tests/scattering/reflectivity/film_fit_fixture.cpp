// The film fits build their models and optimisers with the helpers of the model tests.
#include "core/model/model_fixture.cpp"
