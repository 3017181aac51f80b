// How many processors this process may run on: those of its affinity mask (a container's or
// taskset's limit), not every processor the machine has.
#pragma once

unsigned processorsAvailable();
