// The tasks library in one include: Task, Scheduler, waits, completions, workers, owners.
#pragma once

#include "tasks/Awaitables.h"
#include "tasks/Completion.h"
#include "tasks/Owner.h"
#include "tasks/Scheduler.h"
#include "tasks/Task.h"
#include "tasks/Worker.h"
